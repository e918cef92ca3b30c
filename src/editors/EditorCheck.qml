import QtQuick
import Kumopad

// A check box with its label at the right.
Item {
    id: check

    property string text
    property bool checked: false
    readonly property bool hovered: area.containsMouse

    signal toggled()

    implicitWidth: box.width + 8 + label.implicitWidth
    implicitHeight: 30
    activeFocusOnTab: true
    opacity: enabled ? 1 : 0.45

    Accessible.role: Accessible.CheckBox
    Accessible.name: check.text
    Accessible.checkable: true
    Accessible.checked: check.checked
    Accessible.onPressAction: check.toggled()
    Accessible.onToggleAction: check.toggled()
    Keys.onSpacePressed: check.toggled()

    Rectangle {
        id: box
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: 18
        height: 18
        radius: 6
        color: check.checked ? Theme.accent : check.hovered ? Theme.surface2 : "transparent"
        border.width: check.checked ? 0 : 1.5
        border.color: Theme.hairStrong
        FocusRing {
            target: check
            radius: 6 + gap
        }
        Icon {
            anchors.centerIn: parent
            visible: check.checked
            name: "check"
            size: 13
            sw: 2.2
            color: Theme.onAccent
        }
    }
    Text {
        id: label
        anchors.left: box.right
        anchors.right: parent.right
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: check.text
        color: check.checked ? Theme.text : Theme.textDim
        font.family: Theme.numberFont
        font.pixelSize: 12
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: check.toggled()
    }
}
