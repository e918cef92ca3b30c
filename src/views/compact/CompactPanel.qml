pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Kumopad

// The compact panel under (or above) the greeting card: the page switch with its sliding
// marker, the hotkeys and actions pages side by side, and the background opacity slider.
Item {
    id: panel

    required property CompactModel model
    property real pageHeight: 330
    property color fill: Theme.surface

    height: 8 + switcher.height + 8 + pageHeight + footer.height

    UiShadow {
        anchors.fill: parent
        radius: Theme.radiusLarge
        layers: Theme.softShadow
    }
    Rectangle {
        anchors.fill: parent
        radius: Theme.radiusLarge
        color: panel.fill
        border.width: 1
        border.color: Theme.hair
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
    }

    // Page switch
    Rectangle {
        id: switcher
        x: 8
        y: 8
        width: panel.width - 16
        height: 40
        radius: 12
        color: Theme.surface2

        Rectangle {
            id: marker
            y: 3
            x: 3 + panel.model.page * (switcher.width - 6) / 2
            width: (switcher.width - 6) / 2
            height: switcher.height - 6
            radius: 10
            color: Theme.surface
            border.width: 1
            border.color: Theme.hair
            Behavior on x {
                enabled: !Store.reducedMotion
                NumberAnimation { duration: 220; easing.type: Easing.OutCubic }
            }
        }

        Row {
            anchors.fill: parent
            anchors.margins: 3
            Repeater {
                model: [
                    { icon: "bolt", key: "secHotkeys" },
                    { icon: "link", key: "secCombos" }
                ]
                delegate: Item {
                    id: half
                    required property var modelData
                    required property int index
                    readonly property bool on: panel.model.page === index
                    readonly property int count: index === 0 ? panel.model.hotkeyCount
                                                             : panel.model.actions.comboCount
                    width: (switcher.width - 6) / 2
                    height: parent.height
                    Accessible.role: Accessible.PageTab
                    Accessible.name: Texts.t(half.modelData.key, Texts.lang)
                    Accessible.description: String(half.count)
                    Accessible.checkable: true
                    Accessible.checked: half.on
                    Accessible.onPressAction: panel.model.page = half.index
                    objectName: "compactPageTab"
                    activeFocusOnTab: half.on
                    onActiveFocusChanged: if (half.activeFocus) panel.model.page = half.index
                    Keys.onPressed: (event) => {
                        event.accepted = KeyboardFocus.moveFocus(half, half.parent, event.key,
                                                                 event.modifiers)
                    }
                    FocusRing { radius: 10 }
                    Row {
                        anchors.centerIn: parent
                        spacing: 6
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: half.modelData.icon
                            size: 15
                            color: half.on ? Theme.text : Theme.textDim
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: Texts.t(half.modelData.key, Texts.lang)
                            color: half.on ? Theme.text : Theme.textDim
                            font.family: Theme.bodyFont
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                        }
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.max(20, countText.implicitWidth + 10)
                            height: 18
                            radius: 9
                            color: half.on ? Theme.accent : Theme.hair
                            Text {
                                id: countText
                                anchors.centerIn: parent
                                text: half.count
                                color: half.on ? Theme.onAccent : Theme.textDim
                                font.family: Theme.numberFont
                                font.pixelSize: 11
                                font.weight: Font.Bold
                            }
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: panel.model.page = half.index
                    }
                }
            }
        }
    }

    // Pages, sliding sideways
    Item {
        id: pages
        x: 8
        y: switcher.y + switcher.height + 8
        width: panel.width - 16
        height: panel.pageHeight
        clip: true

        // Placed side by side by hand, not by a Row: a hidden page keeps its place.
        Item {
            id: strip
            // Still on the way to the chosen page (both pages are in sight meanwhile).
            readonly property bool sliding: x !== -panel.model.page * pages.width
            x: -panel.model.page * pages.width
            Behavior on x {
                enabled: !Store.reducedMotion
                NumberAnimation { duration: 260; easing.type: Easing.OutCubic }
            }
            // The page out of sight is hidden, not only disabled: its buttons leave the
            // accessibility tree instead of being reported showing.
            CompactHotkeysPage {
                width: pages.width
                height: pages.height
                model: panel.model
                enabled: panel.model.page === 0
                visible: enabled || strip.sliding
            }
            CompactActionsPage {
                x: pages.width
                width: pages.width
                height: pages.height
                model: panel.model
                enabled: panel.model.page === 1
                visible: enabled || strip.sliding
            }
        }
    }

    // Footer: background opacity
    Item {
        id: footer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        height: 44

        Icon {
            id: drop
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            name: "droplet"
            size: 15
            color: Theme.textDim
        }
        Text {
            id: value
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            horizontalAlignment: Text.AlignRight
            text: panel.model.panelOpacity + "%"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            color: Theme.textDim
            font.family: Theme.numberFont
            font.pixelSize: 12
        }
        T.Slider {
            id: slider
            objectName: "compactOpacity"
            anchors.left: drop.right
            anchors.right: value.left
            anchors.leftMargin: 10
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            height: 24
            from: 25
            to: 100
            stepSize: 1
            value: panel.model.panelOpacity
            onMoved: panel.model.panelOpacity = Math.round(slider.value)
            Accessible.name: Texts.t("bgOpacity", Texts.lang)

            HoverHandler { id: sliderHover }
            UiTooltip {
                text: Texts.t("bgOpacity", Texts.lang)
                side: panel.model.dock.up ? "above" : "below"
                shown: sliderHover.hovered && !slider.pressed
            }

            background: Rectangle {
                x: slider.leftPadding
                y: slider.topPadding + (slider.availableHeight - height) / 2
                width: slider.availableWidth
                height: 4
                radius: 2
                color: Theme.hair
                Rectangle {
                    width: slider.visualPosition * parent.width
                    height: parent.height
                    radius: 2
                    color: Theme.accentMark
                }
            }
            handle: Rectangle {
                x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                y: slider.topPadding + (slider.availableHeight - height) / 2
                width: 16
                height: 16
                radius: 8
                color: Theme.surface
                border.width: 2
                border.color: slider.pressed ? Theme.accentDeep : Theme.accentEdge
            }
        }
    }
}
