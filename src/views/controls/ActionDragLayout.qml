import QtQuick

// Where the items of one reorderable list or grid of equal cells stand, also while one of them
// is dragged: the others shift to open the insertion place and the dragged one follows the
// pointer inside the list. The drop place is the item whose centre is closest to the dragged
// item's centre; `chooser` (an ActionsModel) applies the sorting rules: the threshold, the
// closest centre and the shift of the others.
QtObject {
    id: layout

    property var chooser
    // The rows (a KeyedRowModel), to name the item at a drop place.
    property var model
    property int count: 0
    property int columns: 1
    property real cellWidth: 0
    property real cellHeight: 0
    property real spacingX: 0
    property real spacingY: 0
    // Vertical lists keep the dragged item in its column.
    property bool vertical: columns === 1

    property int dragIndex: -1
    property int dropIndex: -1
    property point dragPos: Qt.point(0, 0)
    readonly property bool dragging: dragIndex >= 0

    readonly property int rows: count > 0 ? Math.ceil(count / Math.max(1, columns)) : 0
    readonly property real contentWidth: columns * cellWidth + Math.max(0, columns - 1) * spacingX
    readonly property real contentHeight: rows * cellHeight + Math.max(0, rows - 1) * spacingY

    function slot(i: int): point {
        const c = Math.max(1, layout.columns)
        return Qt.point((i % c) * (layout.cellWidth + layout.spacingX),
                        Math.floor(i / c) * (layout.cellHeight + layout.spacingY))
    }

    function position(i: int): point {
        return i === layout.dragIndex ? layout.dragPos
                                      : layout.slot(layout.chooser.slotOf(i, layout.dragIndex,
                                                                          layout.dropIndex))
    }

    function begin(i: int) {
        layout.dragPos = layout.slot(i)
        layout.dropIndex = i
        layout.dragIndex = i
    }

    function moveTo(p: point) {
        if (layout.dragIndex < 0)
            return
        const home = layout.slot(layout.dragIndex)
        const x = layout.vertical ? home.x
                : Math.max(0, Math.min(p.x, layout.contentWidth - layout.cellWidth))
        const y = Math.max(0, Math.min(p.y, layout.contentHeight - layout.cellHeight))
        layout.dragPos = Qt.point(x, y)
        const centres = []
        for (let k = 0; k < layout.count; ++k) {
            const s = layout.slot(k)
            centres.push(Qt.point(s.x + layout.cellWidth / 2, s.y + layout.cellHeight / 2))
        }
        const hit = layout.chooser.closestIndex(
                      centres, Qt.point(x + layout.cellWidth / 2, y + layout.cellHeight / 2))
        if (hit >= 0)
            layout.dropIndex = hit
    }

    // Ends the drag; returns {from, to} (equal when the item came back to its own place).
    function finish(): var {
        const result = { from: layout.dragIndex, to: layout.dropIndex }
        layout.cancel()
        return result
    }

    function keyAt(i: int): string {
        const row = layout.model ? layout.model.get(i) : undefined
        return row && row.key !== undefined ? row.key : ""
    }

    function cancel() {
        layout.dragIndex = -1
        layout.dropIndex = -1
    }
}
