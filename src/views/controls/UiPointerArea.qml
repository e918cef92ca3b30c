import QtQuick

// Pointer input of an item that can be dragged (a tile, row, pin card or action): a click, a
// right-click (on release, so the press can close a menu that is open first), and a drag with
// the primary button once `rule.isDrag(dx, dy)` says the pointer went far enough (the list's
// model holds the rule, the same for every list). Movement is measured in scene coordinates,
// because the item itself follows the pointer while it is dragged. The click that ends a drag
// is not a click.
MouseArea {
    id: area

    // Anything with isDrag(dx, dy): the list's model.
    required property var rule
    property bool dragging: false
    property bool cancelled: false
    property point pressScene: Qt.point(0, 0)

    signal tapped(real x, real y)
    signal menuRequested(real x, real y)
    signal dragStarted()
    signal dragMoved(real dx, real dy)
    signal dragFinished()
    signal dragCancelled()

    acceptedButtons: Qt.LeftButton | Qt.RightButton
    hoverEnabled: true
    preventStealing: true

    function cancel() {
        if (!area.dragging)
            return
        area.dragging = false
        area.cancelled = true
        area.dragCancelled()
    }

    onPressed: (mouse) => {
        if (mouse.button !== Qt.LeftButton)
            return
        area.pressScene = area.mapToItem(null, mouse.x, mouse.y)
        area.dragging = false
        area.cancelled = false
    }
    onPositionChanged: (mouse) => {
        if (!(mouse.buttons & Qt.LeftButton) || area.cancelled)
            return
        const p = area.mapToItem(null, mouse.x, mouse.y)
        const dx = p.x - area.pressScene.x
        const dy = p.y - area.pressScene.y
        if (!area.dragging && area.rule.isDrag(dx, dy)) {
            area.dragging = true
            area.dragStarted()
        }
        if (area.dragging)
            area.dragMoved(dx, dy)
    }
    onReleased: (mouse) => {
        if (mouse.button === Qt.RightButton) {
            area.menuRequested(mouse.x, mouse.y)
            return
        }
        if (mouse.button !== Qt.LeftButton)
            return
        if (area.dragging) {
            area.dragging = false
            area.dragFinished()
        } else if (!area.cancelled && area.containsMouse) {
            area.tapped(mouse.x, mouse.y)
        }
    }
    onCanceled: area.cancel()
}
