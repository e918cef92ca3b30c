pragma ComponentBehavior: Bound
import QtQuick
import Kumopad

// The eight invisible resize handles on the frame's edges (6 px) and in its corners (14 × 14),
// above everything else. A press hands the resize to the window system. They are pointer
// affordances only; the window system offers its own keyboard resize.
Item {
    id: handles

    required property ShellController shell
    // The transparent margin around the frame.
    property real margin: 16

    readonly property real edge: 6
    readonly property real corner: 14

    // In the order of the resize directions: n, s, w, e, nw, ne, sw, se.
    readonly property var rects: {
        const m = margin, e = edge, c = corner, w = width, h = height
        return [
            Qt.rect(m + c, m, w - 2 * (m + c), e),
            Qt.rect(m + c, h - m - e, w - 2 * (m + c), e),
            Qt.rect(m, m + c, e, h - 2 * (m + c)),
            Qt.rect(w - m - e, m + c, e, h - 2 * (m + c)),
            Qt.rect(m, m, c, c),
            Qt.rect(w - m - c, m, c, c),
            Qt.rect(m, h - m - c, c, c),
            Qt.rect(w - m - c, h - m - c, c, c)
        ]
    }
    readonly property var cursors: [
        Qt.SizeVerCursor, Qt.SizeVerCursor, Qt.SizeHorCursor, Qt.SizeHorCursor,
        Qt.SizeFDiagCursor, Qt.SizeBDiagCursor, Qt.SizeBDiagCursor, Qt.SizeFDiagCursor
    ]

    Repeater {
        model: 8
        delegate: MouseArea {
            required property int index
            x: handles.rects[index].x
            y: handles.rects[index].y
            width: Math.max(0, handles.rects[index].width)
            height: Math.max(0, handles.rects[index].height)
            cursorShape: handles.cursors[index]
            acceptedButtons: Qt.LeftButton
            Accessible.ignored: true
            onPressed: handles.shell.startResize(index)
        }
    }
}
