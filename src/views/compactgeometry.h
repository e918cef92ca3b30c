#pragma once

#include "host/windowops.h"

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

namespace kumopad {

// The compact view's geometry, as pure functions. Window and monitor values are physical
// pixels unless a name says logical; the compact window itself is 420 × 620 logical.
namespace compact {

inline constexpr QSize kWindowSize{420, 620}; // logical; the window is set to it on entry
inline constexpr int kButtonSize = 60;
inline constexpr int kButtonMargin = 10;
inline constexpr int kTuckedStrip = 14;
inline constexpr int kDragThreshold = 14; // physical, on either axis
inline constexpr int kSlideMs = 200;
inline constexpr int kDoubleClickMs = 220;
inline constexpr int kHintDelayMs = 1000;
inline constexpr int kHintGap = 8;
inline constexpr int kPanelWidth = 330;
inline constexpr int kPanelButtonSide = 80; // panel edge from the window edge on the button's side
inline constexpr int kFrameMs = 16;         // one display frame
inline constexpr int kAvatarReference = 174;
inline const QRect kFallbackDesktop{0, 0, 1920, 1080};

struct Orientation {
    bool up = false;    // button at the bottom of the window, panel opens upward
    bool right = false; // button at the right, panel extends to the left
    bool operator==(const Orientation &) const = default;
};

enum class Edge { None, Left, Right, Top, Bottom };

// The floating button's top-left inside the window: x 350 (right) or 10, y 550 (up) or 10.
QPoint buttonOffset(Orientation o);
// The same in physical pixels (rounded).
QPoint buttonOffset(Orientation o, double scale);
// Bounding box of all monitors; 0, 0, 1920 × 1080 when there are none.
QRect desktopBox(const QList<MonitorInfo> &monitors);
// Keeps a button of `size` at `pos` wholly inside `box`.
QPointF clampInto(QPointF pos, double size, const QRect &box);
// Up when the button's centre lies below the monitor's vertical middle, anchored right when it
// lies right of the horizontal middle.
Orientation orientationAt(QPointF pos, double size, const QRect &monitor);
// The edge a dropped button docks to: within 3 × scale of the monitor's left, right, top or
// bottom edge, tested in that order.
Edge edgeAt(QPointF pos, double scale, const QRect &monitor);
// Window position of a docked button: flush with the edge when shown, a 14 px strip visible
// when tucked. `offset` is the button's physical offset, `freePos` the button where it was
// dropped.
QPoint dockedWindowPosition(Edge edge, bool shown, QPoint offset, const QRect &monitor,
                            QPointF freePos, double scale);
// Ease-out cubic of the dock slide: 1 − (1 − t)³, t clamped to 0..1.
double slideProgress(double t);
// Height of a page: the smaller of 400 and the view height − 290.
double pageHeight(double viewHeight);
// Columns of mini buttons at least `minCell` wide with `gap` between them (at least one).
int gridColumns(double width, double minCell = 60, double gap = 8);
// Where the greeting card and the panel stand: 330 wide, 10 px from the anchored side, 80 px
// from the window edge on the button's side and 10 px from the opposite edge.
QRectF panelArea(Orientation o, double viewWidth, double viewHeight);
// Top-left of the double-click hint: centred on the button, 8 px above it when up, 8 px below
// it otherwise, at least 8 px from the view's left and right edges.
QPointF hintPosition(Orientation o, double hintWidth, double hintHeight, double viewWidth);

} // namespace compact

} // namespace kumopad
