pragma ComponentBehavior: Bound
import QtQuick
import Kumopad

// The bar under the window bar: the model's name and the counters line beside the avatar, and
// at the right the search box and the compact, on-top, theme and menu buttons.
Item {
    id: bar

    required property ShellController shell
    // The whole view, for the gear menu's anchor (view coordinates).
    required property Item view
    // Where the texts start: right of the avatar.
    property real textLeft: 172

    implicitHeight: 116

    // Ctrl+F and "/": the search box takes the focus with its text selected.
    function focusSearch() {
        input.forceActiveFocus(Qt.ShortcutFocusReason)
        input.selectAll()
    }

    Column {
        id: heading
        anchors.left: parent.left
        anchors.leftMargin: bar.textLeft
        anchors.right: tools.left
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        Text {
            objectName: "modelTitle"
            width: parent.width
            text: bar.shell.modelTitle
            color: Theme.text
            font.family: Theme.headingFont
            font.pixelSize: 30
            font.weight: Font.ExtraBold
            font.letterSpacing: -0.4
            elide: Text.ElideRight
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        Row {
            id: counters
            spacing: 8
            height: 22
            Accessible.role: Accessible.StaticText
            Accessible.name: bar.shell.counters.text ?? ""

            readonly property bool live: bar.shell.counters.live ?? false

            // The connected figure, highlighted while every instance is connected.
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                height: 22
                width: liveRow.implicitWidth + (counters.live ? 18 : 0)
                radius: 11
                color: counters.live ? Theme.accentSoft2 : "transparent"

                Row {
                    id: liveRow
                    anchors.centerIn: parent
                    spacing: 6
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 7
                        height: 7
                        radius: 3.5
                        color: counters.live ? Theme.accentMark : Theme.textFaint
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: bar.shell.counters.connected ?? ""
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        color: counters.live ? Theme.text : Theme.textDim
                        font.family: Theme.numberFont
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: bar.shell.counters.connectedLabel ?? ""
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        color: counters.live ? Theme.text : Theme.textDim
                        font.family: Theme.bodyFont
                        font.pixelSize: 13
                        font.weight: counters.live ? Font.DemiBold : Font.Normal
                    }
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "\u00b7"
                color: Theme.textFaint
                font.pixelSize: 13
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: bar.shell.counters.hotkeys ?? ""
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: Theme.textDim
                font.family: Theme.bodyFont
                font.pixelSize: 13
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "\u00b7"
                color: Theme.textFaint
                font.pixelSize: 13
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: bar.shell.counters.combos ?? ""
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: Theme.textDim
                font.family: Theme.bodyFont
                font.pixelSize: 13
            }
        }
    }

    Row {
        id: tools
        anchors.right: parent.right
        anchors.rightMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        // Search box: every edit becomes the search query at once.
        Rectangle {
            id: search
            width: 264
            height: 40
            radius: Theme.radiusMedium
            color: Theme.surface
            border.width: input.activeFocus ? 1.5 : 1
            border.color: input.activeFocus ? Theme.accentEdge : Theme.hair

            FocusRing {
                target: input
                radius: search.radius + gap
            }

            Icon {
                id: searchIcon
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                size: 16
                color: input.activeFocus ? Theme.text : Theme.textFaint
            }
            TextInput {
                id: input
                anchors.left: searchIcon.right
                anchors.leftMargin: 10
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                text: Store.searchQuery
                color: Theme.text
                selectionColor: Theme.accentSoft2
                selectedTextColor: Theme.text
                font.family: Theme.bodyFont
                font.pixelSize: 14
                clip: true
                selectByMouse: true
                onTextEdited: Store.setSearchQuery(text)
                activeFocusOnTab: true
                // Escape clears the search, a second one leaves the box for the deck.
                Keys.onEscapePressed: {
                    if (input.text.length > 0) {
                        input.clear()
                        Store.setSearchQuery("")
                    } else {
                        const next = KeyboardFocus.next(bar.view, input, true)
                        if (next)
                            next.forceActiveFocus(Qt.TabFocusReason)
                        else
                            input.focus = false
                    }
                }
                Accessible.role: Accessible.EditableText
                Accessible.name: Texts.t("search", Texts.lang)

                Text {
                    anchors.fill: parent
                    verticalAlignment: Text.AlignVCenter
                    visible: input.text.length === 0
                    text: Texts.t("search", Texts.lang)
                    color: Theme.textFaint
                    font: input.font
                    elide: Text.ElideRight
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.IBeamCursor
                acceptedButtons: Qt.NoButton
            }
        }

        UiIconButton {
            icon: "panelR"
            tooltip: Texts.t("compact", Texts.lang)
            shortcut: KeyboardFocus.compactShortcut
            onClicked: bar.shell.openCompact()
        }
        UiIconButton {
            icon: "pin"
            checkable: true
            on: Store.settings.pinnedTop
            tooltip: Texts.t("onTop", Texts.lang)
            onClicked: bar.shell.togglePinnedTop()
        }
        UiIconButton {
            icon: Store.settings.theme === "dark" ? "sun" : "moon"
            tooltip: Texts.t("themeToggle", Texts.lang)
            onClicked: bar.shell.toggleTheme()
        }
        UiIconButton {
            id: menuButton
            objectName: "menuButton"
            icon: "dots"
            tooltip: Texts.t("menuT", Texts.lang)
            onClicked: {
                const r = menuButton.mapToItem(bar.view, 0, 0, menuButton.width, menuButton.height)
                bar.shell.openGearMenu(r, bar.view.width, bar.view.height)
            }
        }
    }
}
