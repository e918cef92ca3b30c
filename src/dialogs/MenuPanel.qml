import QtQuick
import Kumopad

// The floating card of the context and gear menus: surface, strong hairline, floating shadow,
// 6 px padding around a column of MenuRow items. It swallows presses that miss a row, so
// only presses outside the card close the menu. It pops in over 120 ms when shown.
Item {
    id: panel

    default property alias rows: column.data
    property real menuWidth: 232
    property string originSide: "top" // where it grows from: "top" or "bottom"

    implicitWidth: menuWidth
    implicitHeight: column.implicitHeight + 12
    width: implicitWidth
    height: implicitHeight

    Accessible.role: Accessible.PopupMenu

    // Up and Down go round the entries, Home and End to the first and last.
    Keys.onPressed: (event) => {
        const focused = panel.Window.activeFocusItem
        let next = null
        if (event.key === Qt.Key_Down || event.key === Qt.Key_Up)
            next = KeyboardFocus.next(panel, focused, event.key === Qt.Key_Down)
        else if (event.key === Qt.Key_Home)
            next = KeyboardFocus.firstIn(panel)
        else if (event.key === Qt.Key_End)
            next = KeyboardFocus.next(panel, KeyboardFocus.firstIn(panel), false)
        else
            return
        if (next)
            next.forceActiveFocus(Qt.OtherFocusReason)
        event.accepted = true
    }
    // Opening by key or pointer puts the focus on the first entry.
    function focusFirst() { KeyboardFocus.focusFirstIn(panel) }

    function pop() {
        if (Store.reducedMotion) {
            card.opacity = 1
            card.scale = 1
            return
        }
        popIn.restart()
    }

    UiShadow {
        anchors.fill: card
        anchors.margins: -inset
        inset: 56
        radius: Theme.radiusMedium
        layers: Theme.floatingShadow
        opacity: card.opacity
        scale: card.scale
    }

    Rectangle {
        id: card
        anchors.fill: parent
        radius: Theme.radiusMedium
        color: Theme.surface
        border.width: 1
        border.color: Theme.hairStrong
        transformOrigin: panel.originSide === "bottom" ? Item.Bottom : Item.Top

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: wheel => wheel.accepted = true
        }

        Column {
            id: column
            x: 6
            y: 6
            width: parent.width - 12
        }
    }

    ParallelAnimation {
        id: popIn
        NumberAnimation {
            target: card; property: "opacity"; from: 0; to: 1; duration: 120
            easing.type: Easing.OutCubic
        }
        NumberAnimation {
            target: card; property: "scale"; from: 0.97; to: 1; duration: 120
            easing.type: Easing.OutCubic
        }
    }
}
