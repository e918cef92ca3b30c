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
