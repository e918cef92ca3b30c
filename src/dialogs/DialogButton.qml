import QtQuick
import Kumopad

// A pill button of a dialog's foot: 13 px text, weight 600, 9 px × 16 px padding, fully
// rounded. kind: "main" (the theme's inverted colours), "ghost" (transparent with a 1.5 px
// strong hairline) or "danger" (danger colour, white text). An optional leading icon.
Item {
    id: pill

    property string text
    property string kind: "ghost"
    property string icon
    readonly property bool hovered: area.containsMouse
    readonly property color fill: kind === "main" ? Theme.invert
                                  : kind === "danger" ? Theme.danger
                                  : hovered ? Theme.surface2 : "transparent"
    readonly property color ink: kind === "main" ? Theme.onInvert
                                 : kind === "danger" ? "#ffffff" : Theme.text

    signal clicked()

    implicitWidth: content.implicitWidth + 32
    implicitHeight: Math.max(34, label.implicitHeight + 18)
    activeFocusOnTab: true
    opacity: enabled ? 1 : 0.45

    Accessible.role: Accessible.Button
    Accessible.name: pill.text
    Accessible.onPressAction: if (pill.enabled) pill.clicked()
    Keys.onSpacePressed: if (pill.enabled) pill.clicked()
    Keys.onReturnPressed: if (pill.enabled) pill.clicked()

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: pill.fill
        border.width: pill.kind === "ghost" ? 1.5 : 0
        border.color: Theme.hairStrong
        scale: area.pressed ? 0.96 : 1
        Behavior on scale {
            enabled: !Store.reducedMotion
            NumberAnimation { duration: 90 }
        }
        Behavior on color {
            enabled: !Store.reducedMotion
            ColorAnimation { duration: 120 }
        }
        // The filled kinds brighten a little under the pointer.
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            visible: pill.kind !== "ghost" && pill.hovered
            color: pill.ink
            opacity: 0.1
        }
        FocusRing {
            target: pill
            radius: height / 2
        }
    }

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 6
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: pill.icon.length > 0
            name: pill.icon
            size: 15
            color: pill.ink
        }
        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            text: pill.text
            color: pill.ink
            font.family: Theme.bodyFont
            font.pixelSize: 13
            font.weight: Font.DemiBold
            textFormat: Text.PlainText
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        enabled: pill.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: pill.clicked()
    }
}
