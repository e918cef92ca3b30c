pragma ComponentBehavior: Bound
import QtQuick
import Kumopad
import Kumopad.Dialogs

// The gear menu's card: the language row and the other entries, placed on the menu's anchor.
MenuPanel {
    id: panel

    required property Item gearLayer

    objectName: "gearMenuPanel"
    menuWidth: 320
    originSide: panel.gearLayer.anchor.bottom !== undefined ? "bottom" : "top"
    x: panel.gearLayer.anchor.left !== undefined ? panel.gearLayer.anchor.left
       : panel.gearLayer.anchor.right !== undefined ? panel.gearLayer.width - panel.gearLayer.anchor.right - width : 0
    y: panel.gearLayer.anchor.top !== undefined ? panel.gearLayer.anchor.top
       : panel.gearLayer.anchor.bottom !== undefined ? panel.gearLayer.height - panel.gearLayer.anchor.bottom - height : 0

    // Globe, label and the three language buttons, each named in its own language.
    Item {
        objectName: "languageRow"
        width: parent ? parent.width : 0
        height: 44

        Icon {
            id: globe
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            name: "globe"
            size: 17
            color: Theme.textDim
        }
        Text {
            anchors.left: globe.right
            anchors.leftMargin: 10
            anchors.right: segments.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: Texts.t("language", Texts.lang)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            color: Theme.text
            font.family: Theme.bodyFont
            font.pixelSize: 13
            font.weight: Font.Medium
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        Rectangle {
            id: segments
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            width: options.implicitWidth + 6
            height: 30
            radius: 15
            color: Theme.surface2
            border.width: 1
            border.color: Theme.hair

            Row {
                id: options
                x: 3
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Repeater {
                    model: panel.gearLayer.model.languages
                    Rectangle {
                        id: option
                        required property var modelData
                        readonly property bool on: modelData.on
                        width: optionText.implicitWidth + 20
                        height: 24
                        radius: 12
                        color: on ? Theme.accent : optionArea.containsMouse ? Theme.surface
                                                                            : "transparent"
                        activeFocusOnTab: true
                        Accessible.role: Accessible.RadioButton
                        Accessible.name: modelData.name
                        Accessible.checkable: true
                        Accessible.checked: on
                        Accessible.onPressAction: panel.gearLayer.model.setLanguage(modelData.name)
                        Keys.onSpacePressed: panel.gearLayer.model.setLanguage(modelData.name)
                        Keys.onReturnPressed: panel.gearLayer.model.setLanguage(modelData.name)
                        Keys.onPressed: (event) => {
                            if (event.key !== Qt.Key_Left && event.key !== Qt.Key_Right)
                                return
                            const next = KeyboardFocus.next(options, option,
                                                            event.key === Qt.Key_Right)
                            if (next)
                                next.forceActiveFocus(Qt.OtherFocusReason)
                            event.accepted = true
                        }
                        FocusRing {
                            radius: option.radius + gap
                            gap: 1
                        }

                        Text {
                            id: optionText
                            anchors.centerIn: parent
                            text: option.modelData.name
                            color: option.on ? Theme.onAccent : Theme.textDim
                            font.family: Theme.bodyFont
                            font.pixelSize: 12
                            font.weight: option.on ? Font.Bold : Font.Medium
                            textFormat: Text.PlainText
                        }
                        MouseArea {
                            id: optionArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: panel.gearLayer.model.setLanguage(option.modelData.name)
                        }
                    }
                }
            }
        }
    }

    // The other entries, below the language row.
    Repeater {
        model: panel.gearLayer.model.entries.filter(e => e.type !== "language")
        MenuRow {
            required property var modelData
            entry: modelData
            onActivated: id => panel.gearLayer.model.activate(id)
        }
    }
}
