/*
 * Pure arithmetic that places the floating button, the window around it, and the panel and hint
 * inside that window. An Orientation picks the window corner the button sits in, and
 * buttonOffset() turns it into the distance that docking subtracts to get from a button position
 * to a window position. Nothing is stored between calls, so they may come in any order.
 */
#include "views/compactgeometry.h"

#include <algorithm>
#include <cmath>

namespace kumopad::compact {

QPoint buttonOffset(Orientation o) {
    return {o.right ? kWindowSize.width() - kButtonMargin - kButtonSize : kButtonMargin,
            o.up ? kWindowSize.height() - kButtonMargin - kButtonSize : kButtonMargin};
}

QPoint buttonOffset(Orientation o, double scale) {
    const QPoint logical = buttonOffset(o);
    // At scale 1.25 the logical 350 becomes 437.5 and rounds to 438.
    return {int(std::lround(logical.x() * scale)), int(std::lround(logical.y() * scale))};
}

QRect desktopBox(const QList<MonitorInfo> &monitors) {
    QRect box;
    for (const auto &m : monitors)
        box = box.isNull() ? m.geometry : box.united(m.geometry);
    return box.isNull() ? kFallbackDesktop : box;
}

QPointF clampInto(QPointF pos, double size, const QRect &box) {
    // The lower bound wins when the box is smaller than the button.
    const auto clamp = [](double v, double lo, double hi) { return std::max(lo, std::min(hi, v)); };
    // The far edge is x() + width() because QRect::right() is one less. A button of size 60 in a
    // box from 0 to 1920 may reach x 1860.
    return {clamp(pos.x(), box.x(), box.x() + box.width() - size),
            clamp(pos.y(), box.y(), box.y() + box.height() - size)};
}

Orientation orientationAt(QPointF pos, double size, const QRect &monitor) {
    const double cx = pos.x() + size / 2;
    const double cy = pos.y() + size / 2;
    // Both tests are strict, so a centre exactly on a middle line leaves that flag false.
    return {cy > monitor.y() + monitor.height() / 2.0, cx > monitor.x() + monitor.width() / 2.0};
}

Edge edgeAt(QPointF pos, double scale, const QRect &monitor) {
    const double d = 3 * scale;
    const double a = kButtonSize * scale;
    if (pos.x() <= monitor.x() + d)
        return Edge::Left;
    if (pos.x() + a >= monitor.x() + monitor.width() - d)
        return Edge::Right;
    if (pos.y() <= monitor.y() + d)
        return Edge::Top;
    if (pos.y() + a >= monitor.y() + monitor.height() - d)
        return Edge::Bottom;
    return Edge::None;
}

QPoint dockedWindowPosition(Edge edge, bool shown, QPoint offset, const QRect &monitor,
                            QPointF freePos, double scale) {
    const double a = kButtonSize * scale;
    const double r = kTuckedStrip * scale;
    const double left = monitor.x(), top = monitor.y();
    const double right = monitor.x() + monitor.width(), bottom = monitor.y() + monitor.height();
    double x = freePos.x() - offset.x();
    double y = freePos.y() - offset.y();
    switch (edge) {
    case Edge::Left:
        // Tucked at scale 1, the button goes 60 − 14 = 46 past the edge; with offset 10 and the
        // monitor at 0, the window's x is −56. The other axis keeps the dropped position.
        x = (shown ? left : left - (a - r)) - offset.x();
        break;
    case Edge::Right:
        x = (shown ? right - a : right - r) - offset.x();
        break;
    case Edge::Top:
        y = (shown ? top : top - (a - r)) - offset.y();
        break;
    case Edge::Bottom:
        y = (shown ? bottom - a : bottom - r) - offset.y();
        break;
    case Edge::None:
        break;
    }
    return {int(std::lround(x)), int(std::lround(y))};
}

double slideProgress(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return 1 - std::pow(1 - t, 3);
}

double pageHeight(double viewHeight) { return std::min(400.0, viewHeight - 290); }

int gridColumns(double width, double minCell, double gap) {
    if (!(width > 0) || !(minCell > 0))
        return 1;
    // n cells need only n − 1 gaps, so one gap is added to the width first: 330 gives 338 / 68,
    // floored to 4.
    return std::max(1, int(std::floor((width + gap) / (minCell + gap))));
}

QRectF panelArea(Orientation o, double viewWidth, double viewHeight) {
    const double x = o.right ? viewWidth - kButtonMargin - kPanelWidth : kButtonMargin;
    const double height = std::max(0.0, viewHeight - kPanelButtonSide - kButtonMargin);
    const double y = o.up ? kButtonMargin : kPanelButtonSide;
    return {x, y, double(kPanelWidth), height};
}

QPointF hintPosition(Orientation o, double hintWidth, double hintHeight, double viewWidth) {
    const QPoint b = buttonOffset(o);
    double x = b.x() + kButtonSize / 2.0 - hintWidth / 2;
    // With the button on the right, a hint 120 wide in a view of 420 wants x 320 and is held at
    // 292. The left gap wins when both cannot be kept.
    x = std::max<double>(kHintGap, std::min(x, viewWidth - kHintGap - hintWidth));
    const double y = o.up ? b.y() - kHintGap - hintHeight : b.y() + kButtonSize + kHintGap;
    return {x, y};
}

} // namespace kumopad::compact
