#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

namespace kumopad::reorder {

// The rules of sorting by drag, shared by the deck, the actions column and the compact lists.

// A press becomes a drag once the pointer has moved `threshold` px or more.
bool isDragMovement(QPointF delta, qreal threshold = 6);
// The drop place: the item whose centre is closest to the dragged item's centre (the first of
// equally close ones; -1 for no items).
int closestCentre(const QList<QPointF> &centres, QPointF point);
int closestCentre(const QList<QRectF> &rects, QPointF point);
// While row `dragRow` is dragged over `dropRow`, the dragged row takes the drop row's slot and
// the rows between shift by one, exactly as the drop will order them. The slot row `row` is
// shown in (the dragged row's own slot is the drop row); without a drag (-1) every row rests.
int slotOf(int row, int dragRow, int dropRow);

} // namespace kumopad::reorder
