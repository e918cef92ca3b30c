/*
 * Stateless geometry for drag sorting: a distance test that starts a drag, a nearest-centre search
 * that picks the drop row, and a row shift that previews the new order.
 */
#include "views/reorder.h"

#include <cmath>
#include <limits>

namespace kumopad::reorder {

bool isDragMovement(QPointF delta, qreal threshold) {
    return std::hypot(delta.x(), delta.y()) >= threshold;
}

int closestCentre(const QList<QPointF> &centres, QPointF point) {
    int best = -1;
    qreal bestDistance = std::numeric_limits<qreal>::infinity();
    for (int i = 0; i < int(centres.size()); ++i) {
        const qreal d = std::hypot(centres[i].x() - point.x(), centres[i].y() - point.y());
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

int closestCentre(const QList<QRectF> &rects, QPointF point) {
    QList<QPointF> centres;
    centres.reserve(rects.size());
    for (const QRectF &r : rects)
        centres.push_back(r.center());
    return closestCentre(centres, point);
}

int slotOf(int row, int dragRow, int dropRow) {
    if (dragRow < 0 || dropRow < 0)
        return row;
    if (row == dragRow)
        return dropRow;
    // Dragging row 1 over row 3 moves rows 2 and 3 to slots 1 and 2; the range leaves out the
    // dragged row but includes the drop row.
    if (dragRow < row && row <= dropRow)
        return row - 1;
    if (dropRow <= row && row < dragRow)
        return row + 1;
    return row;
}

} // namespace kumopad::reorder
