import QtQuick

// Pointer input of a tile, row or pin card: a click, a right-click (on release, so the press
// can close a menu that is open first), and a drag that starts after 6 px of movement with the
// primary button. Movement is measured in scene coordinates, because the item itself follows
// the pointer while it is dragged. The click that ends a drag is not a click.
MouseArea {
    id: area

    readonly property real threshold: 6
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
        if (!area.dragging && Math.sqrt(dx * dx + dy * dy) >= area.threshold) {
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
