import QtQuick

// The pointer handling of one item of a reorderable list: a click (primary button) activates
// it, a right-click asks for its context menu at the pointer's place in the window, and
// pressing and moving 6 px or more drags it (the click that ends a drag does nothing). Escape
// on `focusTarget` cancels a drag.
MouseArea {
    id: area

    required property ActionDragLayout layout
    required property int itemIndex
    property Item focusTarget: null

    signal activated()
    signal contextRequested(point scenePos)
    signal dropped(int from, int to)

    property point pressScene: Qt.point(0, 0)
    property point startSlot: Qt.point(0, 0)
    property bool dragged: false

    acceptedButtons: Qt.LeftButton | Qt.RightButton
    hoverEnabled: true
    preventStealing: true
    cursorShape: area.dragged ? Qt.ClosedHandCursor : Qt.PointingHandCursor

    onPressed: (mouse) => {
        area.dragged = false
        area.pressScene = area.mapToItem(null, mouse.x, mouse.y)
        area.startSlot = area.layout.slot(area.itemIndex)
    }
    onPositionChanged: (mouse) => {
        if (!(area.pressedButtons & Qt.LeftButton))
            return
        const p = area.mapToItem(null, mouse.x, mouse.y)
        const dx = p.x - area.pressScene.x
        const dy = p.y - area.pressScene.y
        if (!area.dragged) {
            if (!area.layout.chooser.isDrag(dx, dy))
                return
            area.dragged = true
            area.layout.begin(area.itemIndex)
            if (area.focusTarget)
                area.focusTarget.forceActiveFocus()
        }
        if (area.layout.dragging)
            area.layout.moveTo(Qt.point(area.startSlot.x + dx, area.startSlot.y + dy))
    }
    onReleased: (mouse) => {
        if (area.dragged) {
            area.dragged = false
            if (area.layout.dragging) {
                const r = area.layout.finish()
                if (r.from !== r.to)
                    area.dropped(r.from, r.to)
            }
            return
        }
        if (!area.containsMouse)
            return
        if (mouse.button === Qt.RightButton)
            area.contextRequested(area.mapToItem(null, mouse.x, mouse.y))
        else if (mouse.button === Qt.LeftButton)
            area.activated()
    }
    onCanceled: {
        if (area.dragged)
            area.layout.cancel()
        area.dragged = false
    }
}
