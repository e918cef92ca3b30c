import QtQuick

// The pointer handling of one item of a reorderable list, wired to its ActionDragLayout: a
// click (primary button) activates it, a right-click asks for its context menu at the
// pointer's place in the window, and pressing and moving far enough drags it (the click that
// ends a drag does nothing). Escape on `focusTarget` cancels a drag.
UiPointerArea {
    id: area

    required property ActionDragLayout layout
    required property int itemIndex
    property Item focusTarget: null

    signal activated()
    signal contextRequested(point scenePos)
    signal dropped(int from, int to)

    property point startSlot: Qt.point(0, 0)

    rule: area.layout.chooser
    cursorShape: area.dragging ? Qt.ClosedHandCursor : Qt.PointingHandCursor

    onTapped: area.activated()
    onMenuRequested: (px, py) => {
        if (!area.dragging && area.containsMouse)
            area.contextRequested(area.mapToItem(null, px, py))
    }
    onDragStarted: {
        area.startSlot = area.layout.slot(area.itemIndex)
        area.layout.begin(area.itemIndex)
        if (area.focusTarget)
            area.focusTarget.forceActiveFocus()
    }
    onDragMoved: (dx, dy) => {
        if (area.layout.dragging)
            area.layout.moveTo(Qt.point(area.startSlot.x + dx, area.startSlot.y + dy))
    }
    onDragFinished: {
        if (!area.layout.dragging)
            return
        const r = area.layout.finish()
        if (r.from !== r.to)
            area.dropped(r.from, r.to)
    }
    onDragCancelled: area.layout.cancel()
}
