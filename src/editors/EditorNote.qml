import QtQuick
import Kumopad

// A neutral box with a hint line (no rules yet, no groups yet).
Rectangle {
    id: note

    property string text
    property string icon

    implicitHeight: line.implicitHeight + 26
    radius: Theme.radiusMedium
    color: Theme.surface2

    Row {
        id: line
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 13
        anchors.rightMargin: 13
        spacing: 8
        Icon {
            visible: note.icon.length > 0
            name: note.icon
            size: 16
            color: Theme.textDim
        }
        Text {
            width: line.width - (note.icon.length > 0 ? 24 : 0)
            text: note.text
            color: Theme.textDim
            font.family: Theme.bodyFont
            font.pixelSize: 13
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }
}
