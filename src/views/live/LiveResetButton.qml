import QtQuick
import Kumopad

// The big reset button of the live card. On hover its label rolls up and an identical copy
// rolls in from below.
Item {
    id: button

    readonly property bool hovered: area.containsMouse
    readonly property bool pressed: area.pressed
    readonly property string label: Texts.t("resetAll", Texts.lang)

    signal clicked()

    implicitHeight: 44
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: button.label
    Accessible.onPressAction: button.clicked()
    Keys.onSpacePressed: button.clicked()
    Keys.onReturnPressed: button.clicked()

    Rectangle {
        id: fill
        anchors.fill: parent
        radius: Theme.radiusMedium
        color: button.hovered ? Theme.mix(Theme.invert, 88, Theme.accent) : Theme.invert
        border.width: 0
        scale: button.pressed ? 0.97 : 1
        Behavior on scale {
            enabled: !Store.reducedMotion
            NumberAnimation { duration: 90; easing.type: Easing.OutQuad }
        }
        Behavior on color {
            enabled: !Store.reducedMotion
            ColorAnimation { duration: 160 }
        }

        Row {
            anchors.centerIn: parent
            spacing: 8
            width: Math.min(implicitWidth, fill.width - 24)

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "stop"
                size: 16
                sw: 1.9
                color: Theme.onInvert
            }

            // Two copies of the label in a one-line window; hovering slides the second up.
            Item {
                id: window
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(first.implicitWidth, fill.width - 48)
                height: 20
                clip: true

                Column {
                    id: roll
                    y: button.hovered ? -window.height : 0
                    Behavior on y {
                        enabled: !Store.reducedMotion
                        NumberAnimation { duration: 260; easing.type: Easing.OutCubic }
                    }
                    Text {
                        id: first
                        width: window.width
                        height: window.height
                        verticalAlignment: Text.AlignVCenter
                        text: button.label
                        color: Theme.onInvert
                        font.family: Theme.bodyFont
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }
                    Text {
                        width: window.width
                        height: window.height
                        verticalAlignment: Text.AlignVCenter
                        text: button.label
                        color: Theme.onInvert
                        font: first.font
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }

    FocusRing {
        id: ring
        radius: Theme.radiusMedium + gap
    }
    UiTooltip {
        text: button.label + "  \u00b7  " + KeyboardFocus.resetShortcut
        side: "above"
        shown: button.hovered || ring.shown
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
