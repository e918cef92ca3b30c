import QtQuick
import Kumopad

// A small round icon button inside a tile, a row or the panel's heads. It never takes keyboard
// focus from the pointer; screen readers press it through its accessible action, but only while
// it is shown: a hidden one is out of their sight and inert.
Item {
    id: button

    property string icon
    property real iconSize: 14
    property color iconColor: Theme.textDim
    property color hoverColor: Theme.text
    property color fill: "transparent"
    property color hoverFill: Theme.hair
    property string label
    // Shown above the button while the pointer rests on it.
    property string tip
    property bool on: false
    // A button of the panel's heads (not of a tile) is a stop of the Tab chain.
    property bool focusable: false
    readonly property bool hovered: mouse.containsMouse

    signal clicked(real x, real y)

    implicitWidth: 22
    implicitHeight: 22

    Accessible.role: Accessible.Button
    Accessible.name: button.label
    Accessible.ignored: !button.visible
    Accessible.onPressAction: if (button.visible && button.enabled) button.clicked(button.width / 2, button.height / 2)
    activeFocusOnTab: button.focusable
    Keys.onSpacePressed: (event) => {
        event.accepted = button.focusable
        if (button.focusable)
            button.clicked(button.width / 2, button.height / 2)
    }
    Keys.onReturnPressed: (event) => {
        event.accepted = button.focusable
        if (button.focusable)
            button.clicked(button.width / 2, button.height / 2)
    }

    Rectangle {
        anchors.fill: parent
        radius: Math.min(width, height) / 2
        color: button.hovered ? button.hoverFill : button.fill
    }
    Icon {
        anchors.centerIn: parent
        name: button.icon
        size: button.iconSize
        color: button.hovered ? button.hoverColor : button.iconColor
    }
    FocusRing {
        id: ring
        radius: Math.min(width, height) / 2
    }
    DeckTip {
        text: button.tip
        shown: button.hovered || ring.shown
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        cursorShape: Qt.PointingHandCursor
        onClicked: (m) => button.clicked(m.x, m.y)
    }
}
