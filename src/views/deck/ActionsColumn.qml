pragma ComponentBehavior: Bound
import QtQuick
import Kumopad

// The actions column: the model's combos and counted schedules ("cycles") in one user-ordered
// list of cards or rows, the grid/list switch and the add button with its menu. Clicks start
// and stop items; what is refused shakes; a drag reorders.
Item {
    id: column

    readonly property ActionsModel actions: ActionsModel {}
    readonly property real pad: 16

    implicitWidth: 276

    UiShadow {
        anchors.fill: parent
        radius: Theme.radiusLarge
        layers: Theme.softShadow
    }
    Rectangle {
        id: card
        anchors.fill: parent
        radius: Theme.radiusLarge
        color: Theme.surface
        border.width: 1
        border.color: Theme.hair
    }

    // Section head
    Item {
        id: head
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: column.pad
        anchors.rightMargin: column.pad - 4
        anchors.topMargin: 12
        height: 36

        Row {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: tools.left
            spacing: 8
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "link"
                size: 16
                color: Theme.textDim
            }
            Text {
                id: title
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.t("secCombos", Texts.lang)
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: Theme.text
                font.family: Theme.headingFont
                font.pixelSize: 15
                font.weight: Font.Bold
                elide: Text.ElideRight
                width: Math.min(implicitWidth, parent.width - 60)
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(22, countText.implicitWidth + 12)
                height: 20
                radius: 10
                color: Theme.surface2
                Text {
                    id: countText
                    anchors.centerIn: parent
                    text: column.actions.total
                    color: Theme.textDim
                    font.family: Theme.numberFont
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                }
            }
        }

        Row {
            id: tools
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6

            // Grid / list switch
            Rectangle {
                width: switchRow.width + 4
                height: 32
                radius: Theme.radiusSmall
                color: Theme.surface2
                Row {
                    id: switchRow
                    anchors.centerIn: parent
                    spacing: 0
                    Repeater {
                        model: [ { view: "grid", icon: "card", nameKey: "viewGrid" },
                                 { view: "list", icon: "list", nameKey: "viewList" } ]
                        delegate: UiIconButton {
                            required property var modelData
                            width: 28
                            height: 28
                            radius: 8
                            flat: true
                            iconSize: 15
                            icon: modelData.icon
                            checkable: true
                            on: column.actions.view === modelData.view
                            tooltip: ""
                            accessibleName: Texts.t(modelData.nameKey, Texts.lang)
                            Accessible.description: Texts.t("secCombos", Texts.lang)
                            onClicked: column.actions.setView(modelData.view)
                        }
                    }
                }
            }

            // Add button: disabled without hotkeys, then its tooltip says why.
            Item {
                width: 32
                height: 32
                HoverHandler { id: addHover }
                UiIconButton {
                    id: addButton
                    objectName: "actionsAdd"
                    anchors.fill: parent
                    enabled: column.actions.canAdd
                    opacity: enabled ? 1 : 0.4
                    radius: Theme.radiusSmall
                    icon: "plus"
                    iconSize: 16
                    checkable: true
                    on: column.actions.addMenuOpen
                    tooltip: column.actions.addMenuOpen ? "" : Texts.t("add", Texts.lang)
                    accessibleName: Texts.t("add", Texts.lang)
                    Accessible.description: Texts.t("secCombos", Texts.lang)
                    onClicked: {
                        column.actions.toggleAddMenu()
                        // Opened by key: the focus goes to its first entry.
                        if (column.actions.addMenuOpen && KeyboardFocus.keyboardDriven)
                            Qt.callLater(KeyboardFocus.focusFirstIn, addMenu)
                    }
                }
                UiTooltip {
                    text: Texts.t("addNeedsModel", Texts.lang)
                    side: "below"
                    shown: addHover.hovered && !column.actions.canAdd
                }
            }
        }
    }

    Text {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: head.bottom
        anchors.margins: column.pad
        anchors.topMargin: 40
        visible: column.actions.total === 0
        text: Texts.t("comboEmpty", Texts.lang)
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        color: Theme.textFaint
        font.family: Theme.bodyFont
        font.pixelSize: 13
        lineHeight: 1.3
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }

    Flickable {
        id: scroller
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: head.bottom
        anchors.bottom: parent.bottom
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.topMargin: 10
        anchors.bottomMargin: 2
        clip: true
        contentWidth: width
        contentHeight: dragLayout.contentHeight + 12
        interactive: !dragLayout.dragging
        boundsBehavior: Flickable.StopAtBounds

        // Holds the keyboard focus during a drag so Escape can cancel it.
        Item {
            id: list
            width: scroller.width
            height: dragLayout.contentHeight
            focus: true
            Keys.onEscapePressed: dragLayout.cancel()

            ActionDragLayout {
                id: dragLayout
                chooser: column.actions
                model: column.actions
                count: column.actions.count
                cellWidth: list.width
                cellHeight: column.actions.gridView ? 68 : 44
                spacingY: column.actions.gridView ? 8 : 4
            }

            Repeater {
                model: column.actions
                delegate: ActionItem {
                    objectName: "action-" + key
                    actions: column.actions
                    layout: dragLayout
                    focusTarget: list
                    onRevealed: {
                        if (y < scroller.contentY)
                            scroller.contentY = Math.max(0, y)
                        else if (y + height + 12 > scroller.contentY + scroller.height)
                            scroller.contentY = Math.max(0, Math.min(scroller.contentHeight - scroller.height,
                                                                     y + height + 12 - scroller.height))
                    }
                }
            }
        }
    }

    // The add menu: opens under the plus button; only its entries or the plus close it.
    Rectangle {
        id: addMenu
        objectName: "actionsAddMenu"
        visible: column.actions.addMenuOpen
        anchors.right: parent.right
        anchors.rightMargin: column.pad - 4
        anchors.top: head.bottom
        anchors.topMargin: 4
        width: 212
        height: menuColumn.height + 12
        radius: Theme.radiusMedium
        color: Theme.surface
        border.width: 1
        border.color: Theme.hairStrong
        z: 20

        UiShadow {
            anchors.fill: parent
            anchors.margins: -inset
            z: -1
            inset: 48
            radius: addMenu.radius
            layers: Theme.floatingShadow
        }

        Column {
            id: menuColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 6
            Repeater {
                model: [ { icon: "link", key: "comboHotkeys", combo: true },
                         { icon: "snooze", key: "newSchedule", combo: false } ]
                delegate: Rectangle {
                    id: entry
                    required property var modelData
                    function choose() {
                        if (entry.modelData.combo)
                            column.actions.addCombo()
                        else
                            column.actions.addSchedule()
                    }
                    width: menuColumn.width
                    height: 38
                    radius: Theme.radiusSmall
                    color: entryArea.containsMouse ? Theme.surface2 : "transparent"
                    Accessible.role: Accessible.MenuItem
                    Accessible.name: Texts.t(entry.modelData.key, Texts.lang)
                    Accessible.ignored: !entry.visible
                    Accessible.onPressAction: if (entry.visible) entry.choose()
                    // The entries follow the plus button in the Tab order; Up/Down move between
                    // them, Escape closes the menu back onto the plus button.
                    objectName: "actionsAddEntry"
                    activeFocusOnTab: true
                    Keys.onSpacePressed: entry.choose()
                    Keys.onReturnPressed: entry.choose()
                    Keys.onEnterPressed: entry.choose()
                    Keys.onEscapePressed: {
                        column.actions.toggleAddMenu()
                        addButton.forceActiveFocus(Qt.OtherFocusReason)
                    }
                    Keys.onPressed: (event) => {
                        event.accepted = KeyboardFocus.moveFocus(entry, menuColumn, event.key,
                                                                 event.modifiers)
                    }
                    FocusRing {
                        radius: entry.radius
                        gap: 0
                    }
                    Row {
                        anchors.left: parent.left
                        anchors.leftMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: entry.modelData.icon
                            size: 17
                            color: Theme.text
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: Texts.t(entry.modelData.key, Texts.lang)
                            color: Theme.text
                            font.family: Theme.bodyFont
                            font.pixelSize: 13
                            font.weight: Font.Medium
                        }
                    }
                    MouseArea {
                        id: entryArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: entry.choose()
                    }
                }
            }
        }
    }
}
