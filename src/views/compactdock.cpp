/*
 * Moves the compact window while its floating button is dragged and slides it at a screen edge. A
 * press records pointer, scale and window position, moves turn pointer travel into a target
 * written at most once per frame, and the release decides between click, turn and dock. Pointer
 * positions are logical and window positions physical, so the scale joins them. Slides are chains
 * of one-shot timers sharing a run number, which stops frames of an older slide; they need
 * setClock first.
 */
#include "views/compactdock.h"

#include <QCursor>

#include <algorithm>
#include <cmath>

namespace kumopad {

using namespace compact;

CompactDock::CompactDock(WindowOps *window, QObject *parent)
    : QObject(parent), m_window(window), m_cursor([] { return QPointF(QCursor::pos()); }) {}

void CompactDock::setClock(Clock *clock) {
    m_clock = clock;
    for (TimerHandle *t : {&m_frameTimer, &m_slideTimer, &m_repositionTimer})
        t->setClock(clock);
}

void CompactDock::showDocked(bool shown) {
    // Remembered even while undocked, so the next docking slides to the right position.
    m_shown = shown;
    slideDocked();
}

void CompactDock::setEdge(Edge edge) {
    if (edge == m_dock.edge)
        return;
    m_dock.edge = edge;
    Q_EMIT edgeChanged();
}

void CompactDock::setRepositioning(bool on) {
    if (on == m_repositioning)
        return;
    m_repositioning = on;
    Q_EMIT repositioningChanged();
}

void CompactDock::press() {
    // A press may arrive while an earlier drag was never released; its state is cleared before the
    // signal, so listeners read dragging as false.
    const bool wasMoved = m_drag.moved;
    m_drag = Drag{};
    if (wasMoved)
        Q_EMIT draggingChanged();
    m_drag.active = true;
    m_drag.pressPointer = m_cursor();
    if (!m_window)
        return;
    const Result<double> scale = m_window->scaleFactor();
    m_drag.scale = scale.ok() && scale.value() > 0 ? scale.value() : 1.0;
    const Result<QPoint> pos = m_window->outerPosition();
    if (!pos.ok())
        return; // without a start the button cannot follow; a release is still a click
    m_drag.startWindow = pos.value();
    m_drag.targetWindow = pos.value();
    const Result<QList<MonitorInfo>> monitors = m_window->availableMonitors();
    m_drag.desktop = desktopBox(monitors.ok() ? monitors.value() : QList<MonitorInfo>());
    // Should a release be handled during the window calls above, active is false again and the
    // drag must not become ready.
    m_drag.ready = m_drag.active;
}

void CompactDock::move() {
    if (!m_drag.active || !m_drag.ready)
        return;
    // At scale 1.5, 10 logical pixels of pointer travel move the window 15 physical ones.
    const QPointF delta = (m_cursor() - m_drag.pressPointer) * m_drag.scale;
    if (!m_drag.moved) {
        // Either axis alone can start the drag, and travel of exactly the threshold still counts
        // as a click.
        if (std::abs(delta.x()) <= kDragThreshold && std::abs(delta.y()) <= kDragThreshold)
            return;
        m_drag.moved = true;
        m_drag.captured = true;
        setEdge(Edge::None);
        ++m_slideRun; // a slide in progress must not pull the window back
        m_slideTimer.cancel();
        Q_EMIT dragStarted();
        Q_EMIT draggingChanged();
    }
    // The button is clamped, not the window, whose transparent or empty rest may reach past the
    // desktop. With the window starting at x 100, a delta of 15 and an offset of 40, the button is
    // at 155 and the window goes to 115.
    const QPoint offset = buttonOffset(m_orientation, m_drag.scale);
    const QPointF button = clampInto(QPointF(m_drag.startWindow) + delta + QPointF(offset),
                                     kButtonSize * m_drag.scale, m_drag.desktop);
    m_drag.targetWindow = button - QPointF(offset);
    moveWindowNextFrame();
}

void CompactDock::moveWindowNextFrame() {
    if (m_frameTimer.isActive())
        return; // the pending frame takes the newest target
    m_frameTimer.singleShot(kFrameMs, [this] {
        if (m_window)
            m_window->setPhysicalPosition(m_drag.targetWindow.toPoint());
    });
}

bool CompactDock::release() {
    // The copy outlives the reset below. The pending frame must be cancelled, because it reads
    // m_drag when it fires and would send the window to the cleared target (0, 0).
    const Drag drag = m_drag;
    const bool framePending = m_frameTimer.isActive();
    m_frameTimer.cancel();
    m_drag = Drag{};
    if (drag.moved)
        Q_EMIT draggingChanged();
    if (!drag.active)
        return false;
    if (!drag.moved) {
        Q_EMIT clicked();
        return true;
    }
    // The button ends where it was let go, not one frame behind the pointer.
    if (framePending)
        m_window->setPhysicalPosition(drag.targetWindow.toPoint());
    // A moved drag was ready, which press sets only with a window, so m_window is used unchecked
    // here.
    const double s = drag.scale;
    const QPointF p = drag.targetWindow + QPointF(buttonOffset(m_orientation, s));
    // The whole desktop stands in when the current monitor is unknown.
    QRect monitor = drag.desktop;
    const Result<std::optional<MonitorInfo>> current = m_window->currentMonitor();
    if (current.ok() && current.value().has_value())
        monitor = current.value()->geometry;

    const Orientation turned = orientationAt(p, kButtonSize * s, monitor);
    if (!(turned == m_orientation)) {
        // The window moves so that the button stays where it was dropped; it is hidden until
        // the window and the view agree again.
        setRepositioning(true);
        m_orientation = turned;
        Q_EMIT orientationChanged();
        // With the button at x 500, a new offset of 10 puts the window at 490, whatever the old
        // offset was.
        m_window->setPhysicalPosition((p - QPointF(buttonOffset(turned, s))).toPoint());
        m_repositionTimer.singleShot(2 * kFrameMs, [this] { setRepositioning(false); });
    }
    const Edge edge = edgeAt(p, s, monitor);
    if (edge == Edge::None) {
        setEdge(Edge::None);
        return false;
    }
    // The old edge is kept here so that setEdge still sees a difference and emits edgeChanged; the
    // other fields must be in place before the slide reads them.
    m_dock = Dock{m_dock.edge, buttonOffset(turned, s), monitor, p, s};
    setEdge(edge);
    slideDocked();
    return false;
}

void CompactDock::slideDocked() {
    if (m_dock.edge == Edge::None || !m_window || !m_clock)
        return;
    const int run = ++m_slideRun;
    m_slideTimer.cancel();
    const Result<QPoint> from = m_window->outerPosition();
    // A newer slide or a drag may have raised the run number during the window call.
    if (!from.ok() || run != m_slideRun)
        return;
    const QPoint to = dockedWindowPosition(m_dock.edge, m_shown, m_dock.offset, m_dock.monitor,
                                           m_dock.freePos, m_dock.scale);
    const qint64 started = m_clock->monotonicMs();
    m_slideTimer.singleShot(kFrameMs, [this, run, from = QPointF(from.value()), to, started] {
        slideFrame(run, from, to, started);
    });
}

void CompactDock::slideFrame(int run, QPointF from, QPointF to, qint64 started) {
    if (run != m_slideRun || !m_window)
        return;
    // Progress follows elapsed time, not a frame count, so late frames skip ahead instead of
    // prolonging the slide.
    const double t = std::min(1.0, double(m_clock->monotonicMs() - started) / kSlideMs);
    const QPointF at = from + (to - from) * slideProgress(t);
    // The last frame uses the exact target, so no easing or rounding error remains.
    m_window->setPhysicalPosition(t >= 1 ? to.toPoint() : at.toPoint());
    if (t < 1)
        m_slideTimer.singleShot(
            kFrameMs, [this, run, from, to, started] { slideFrame(run, from, to, started); });
}

QString CompactDock::edgeName() const {
    switch (m_dock.edge) {
    case Edge::Left:
        return QStringLiteral("left");
    case Edge::Right:
        return QStringLiteral("right");
    case Edge::Top:
        return QStringLiteral("top");
    case Edge::Bottom:
        return QStringLiteral("bottom");
    case Edge::None:
        break;
    }
    return {};
}

} // namespace kumopad
