import QtQuick
import Kumopad

// An on/off switch with its label at the left, as one row. Toggling emits `toggled()`; the
// owner flips the value it shows through `checked`.
Item {
    id: sw

    property string text
    property bool checked: false
    property bool dimmed: false
    readonly property bool hovered: area.containsMouse

    signal toggled()

    implicitWidth: 240
    implicitHeight: 36
    activeFocusOnTab: true
    opacity: enabled ? (dimmed ? 0.55 : 1) : 0.45

    Accessible.role: Accessible.CheckBox
    Accessible.name: sw.text
    Accessible.checkable: true
    Accessible.checked: sw.checked
    Accessible.onPressAction: sw.toggled()
    Accessible.onToggleAction: sw.toggled()
    Keys.onSpacePressed: sw.toggled()
    Keys.onReturnPressed: sw.toggled()

    Text {
        anchors.left: parent.left
        anchors.right: track.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: sw.text
        color: Theme.text
        font.family: Theme.bodyFont
        font.pixelSize: 13
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }

    Rectangle {
        id: track
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 24
        radius: 12
        color: sw.checked ? Theme.accent : Theme.hairStrong
        border.width: 0
        FocusRing {
            target: sw
            radius: 12 + gap
        }
        Behavior on color {
            enabled: !Store.reducedMotion
            ColorAnimation { duration: 140 }
        }
        Rectangle {
            width: 18
            height: 18
            radius: 9
            y: 3
            x: sw.checked ? parent.width - width - 3 : 3
            color: Theme.surface
            Behavior on x {
                enabled: !Store.reducedMotion
                NumberAnimation { duration: 140; easing.type: Easing.OutCubic }
            }
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: sw.toggled()
    }
}
