pragma ComponentBehavior: Bound
import QtQuick
import Kumopad

// The compact panel's greeting card. Front: the avatar with the active buttons count, the
// model's first name and the reset, on-top and expand buttons. Back, for a moment after a
// reset: a check mark and "Reset complete". The card turns about its vertical axis between them.
Item {
    id: greeting

    required property CompactModel model
    property color fill: Theme.surface
    readonly property string tipSide: model.dock.up ? "above" : "below"

    height: 76

    Item {
        id: face
        anchors.fill: parent

        transform: Rotation {
            origin.x: face.width / 2
            origin.y: face.height / 2
            axis.x: 0
            axis.y: 1
            axis.z: 0
            angle: greeting.model.card.flipAngle
            Behavior on angle {
                enabled: !Store.reducedMotion
                NumberAnimation { duration: 200; easing.type: Easing.InOutCubic }
            }
        }

        UiShadow {
            anchors.fill: parent
            radius: Theme.radiusLarge
            layers: Theme.softShadow
        }
        Rectangle {
            anchors.fill: parent
            radius: Theme.radiusLarge
            color: greeting.fill
            border.width: 1
            border.color: Theme.hair
        }
        // Presses on the card stay on the card (outside presses close the panel).
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        Item {
            id: front
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 14
            visible: !greeting.model.card.flipBack

            CompactAvatar {
                id: avatar
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                model: greeting.model
                diameter: 42
                badge: greeting.model.card.activeCount
            }
            Text {
                anchors.left: avatar.right
                anchors.leftMargin: 14
                anchors.right: buttons.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: greeting.model.card.modelTitle
                Accessible.role: Accessible.Heading
                Accessible.name: text
                color: Theme.text
                font.family: Theme.headingFont
                font.pixelSize: 17
                font.weight: Font.Bold
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            Row {
                id: buttons
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                UiIconButton {
                    objectName: "compactReset"
                    width: 36
                    height: 36
                    radius: 18
                    icon: "stop"
                    iconSize: 16
                    tooltip: Texts.t("resetAll", Texts.lang)
                    tooltipSide: greeting.tipSide
                    onClicked: greeting.model.card.resetAll()
                }
                UiIconButton {
                    width: 36
                    height: 36
                    radius: 18
                    icon: "pin"
                    iconSize: 16
                    checkable: true
                    on: greeting.model.card.pinnedTop
                    tooltip: Texts.t("pinTop", Texts.lang)
                    tooltipSide: greeting.tipSide
                    onClicked: greeting.model.card.toggleOnTop()
                }
                UiIconButton {
                    width: 36
                    height: 36
                    radius: 18
                    icon: "expand"
                    iconSize: 16
                    tooltip: Texts.t("expand", Texts.lang)
                    tooltipSide: greeting.tipSide
                    onClicked: greeting.model.expand()
                }
            }
        }

        Row {
            anchors.centerIn: parent
            visible: greeting.model.card.flipBack
            spacing: 10
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 30
                height: 30
                radius: 15
                color: Theme.accent
                Icon {
                    anchors.centerIn: parent
                    name: "check"
                    size: 16
                    sw: 2.2
                    color: Theme.onAccent
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.t("resetDone", Texts.lang)
                color: Theme.text
                font.family: Theme.headingFont
                font.pixelSize: 16
                font.weight: Font.Bold
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
