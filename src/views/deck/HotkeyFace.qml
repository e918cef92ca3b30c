import QtQuick
import Kumopad

// What a HotkeyItem has only while it is drawn (near the part of the deck in sight, or dragged):
// the drawing (HotkeyTile and HotkeyRow build on this), the pointer (click, right-click, drag),
// the hover, and the motion of the item's place and size. HotkeyItem makes its face when it comes
// near the part in sight and drops it when it leaves, so a large deck holds one plain item for
// each hotkey out of sight.
Rectangle {
    id: face

    // The HotkeyItem this draws (an Item here: the two files would otherwise need each other).
    required property Item hk
    // A list row rather than a grid tile.
    property bool list: false

    readonly property bool hovered: hover.hovered && !pointer.dragging
    readonly property bool dragging: pointer.dragging
    readonly property point pressScene: pointer.pressScene

    // Where the item stands and how large it shows, for HotkeyItem's x, y and scale: slot
    // changes animate only around a drag (the room made for the dragged tile and the settling
    // after the drop); under the pointer a tile grows by 2 %, a row by 0.8 %, locked ones stay
    // as they are.
    property real placeX: face.hk.dragging ? face.hk.dragPos.x : face.hk.slotX
    property real placeY: face.hk.dragging ? face.hk.dragPos.y : face.hk.slotY
    property real grown: face.hovered && !face.hk.locked ? (face.list ? 1.008 : 1.02) : 1

    Behavior on placeX {
        enabled: face.hk.animateSlots && !face.hk.dragging && !face.hk.reducedMotion
        NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
    }
    Behavior on placeY {
        enabled: face.hk.animateSlots && !face.hk.dragging && !face.hk.reducedMotion
        NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
    }
    Behavior on grown {
        enabled: !face.hk.reducedMotion
        NumberAnimation { duration: 120; easing.type: Easing.OutQuad }
    }

    // A click's ripple (tiles only).
    function ripple(px: real, py: real) {}
    function cancelDrag() { pointer.cancel() }

    anchors.fill: parent

    HoverHandler { id: hover }

    UiPointerArea {
        id: pointer
        anchors.fill: parent
        rule: face.hk.deck
        cursorShape: pointer.dragging ? Qt.ClosedHandCursor : Qt.PointingHandCursor

        onTapped: (px, py) => face.hk.activate(px, py)
        onMenuRequested: (px, py) => face.hk.openMenu(px, py)
        onDragStarted: face.hk.dragBegan()
        onDragMoved: (dx, dy) => face.hk.dragMovedBy(dx, dy)
        onDragFinished: face.hk.dragFinished()
        onDragCancelled: face.hk.dragCancelled()
    }
}
