/*
 * Carries out size, position, state and taskbar requests on a QWindow and reports its geometry and
 * screens. Operations that need the window first make sure that there is one, and failures are
 * logged and handed back to the caller. The resizable flag, the requested minimum and the
 * maximizable flag are kept here because Qt has no such switches, so size changes have to go
 * through this object to keep the window's limits in step. Resize events and window state changes
 * both end in one notification to the listeners.
 */
#include "host/app/qtwindowops.h"

#include "base/logging.h"
#include "host/app/platformwindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace kumopad {

namespace {

// Qt's own limit for window sizes (QWINDOWSIZE_MAX, which only QtWidgets exports).
constexpr int windowSizeMax = (1 << 24) - 1;

// Qt keeps each screen's top-left corner the same in logical and physical pixels and scales
// only the distance from it, so both directions need nothing but the screen and its ratio.
QPoint toPhysical(QPoint logical, const QScreen *screen, double ratio) {
    // For a screen at (1920, 0) with ratio 1.5, logical (2020, 100) lies (100, 100) from the
    // corner, which scales to (150, 150) and gives physical (2070, 150). With no screen the
    // distance is taken from (0, 0).
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    const QPointF d = QPointF(logical - origin) * ratio;
    return origin + QPoint(int(std::lround(d.x())), int(std::lround(d.y())));
}

// The inverse of toPhysical(), with the ratio read from the screen itself. Rounding to whole
// logical pixels means that not every physical point survives the trip: at ratio 1.5 a distance of
// 151 becomes 101. With no screen the point comes back unchanged.
QPoint toLogical(QPoint physical, const QScreen *screen) {
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    const QPointF d = QPointF(physical - origin) / ratio;
    return origin + QPoint(int(std::lround(d.x())), int(std::lround(d.y())));
}

Qt::Edges edgesOf(ResizeDirection direction) {
    switch (direction) {
    case ResizeDirection::North:
        return Qt::TopEdge;
    case ResizeDirection::South:
        return Qt::BottomEdge;
    case ResizeDirection::West:
        return Qt::LeftEdge;
    case ResizeDirection::East:
        return Qt::RightEdge;
    case ResizeDirection::NorthWest:
        return Qt::TopEdge | Qt::LeftEdge;
    case ResizeDirection::NorthEast:
        return Qt::TopEdge | Qt::RightEdge;
    case ResizeDirection::SouthWest:
        return Qt::BottomEdge | Qt::LeftEdge;
    case ResizeDirection::SouthEast:
        return Qt::BottomEdge | Qt::RightEdge;
    }
    // Reached only for a value outside the enumeration; it names no edge.
    return {};
}

} // namespace

// Goes through setWindow() so that the filter, the connection and the minimum are set up in one
// place. A null window is allowed, and operations fail until one is set.
QtWindowOps::QtWindowOps(QWindow *window, QObject *parent) : QObject(parent) { setWindow(window); }

QtWindowOps::~QtWindowOps() {
    // The pointer is a QPointer, so it is null here if the window was destroyed first.
    if (m_window)
        m_window->removeEventFilter(this);
}

// Detaches from the old window before taking the new one, so that events of the old one no longer
// reach the listeners. The listeners themselves stay registered across the change.
void QtWindowOps::setWindow(QWindow *window) {
    if (m_window) {
        m_window->removeEventFilter(this);
        disconnect(m_stateConnection);
    }
    m_window = window;
    if (!window)
        return;
    // The window's own minimum becomes the remembered one, so that making it resizable later
    // restores this size.
    m_minimum = window->minimumSize();
    window->installEventFilter(this);
    // Listeners are also told of state changes, not only of resize events, so one maximize can
    // call them twice.
    m_stateConnection =
        connect(window, &QWindow::windowStateChanged, this, [this] { notifyResized(); });
}

// Guards the operations: callers return its failure at once and may use m_window freely after a
// success.
Status QtWindowOps::check(const char *operation) const {
    if (m_window)
        return succeeded();
    return report(operation, failed(QStringLiteral("there is no main window")));
}

// Returns the status unchanged, so a caller can log and return in one expression. A success is not
// logged.
Status QtWindowOps::report(const char *operation, Status status) const {
    if (!status)
        qCWarning(lcWin).noquote() << QLatin1String(operation) + u':' << status.error();
    return status;
}

template <typename T> Result<T> QtWindowOps::report(const char *operation, Result<T> result) const {
    if (!result)
        qCWarning(lcWin).noquote() << QLatin1String(operation) + u':' << result.error();
    return result;
}

// Physical size of the window with its frame. Each side is scaled and rounded: 801 by 600 at ratio
// 1.25 gives 1001 by 750.
Result<QSize> QtWindowOps::outerSize() const {
    if (!m_window)
        return report("outer size",
                      Result<QSize>::failure(QStringLiteral("there is no main window")));
    const QSizeF s = QSizeF(m_window->frameGeometry().size()) * m_window->devicePixelRatio();
    return Result<QSize>::success(QSize(int(std::lround(s.width())), int(std::lround(s.height()))));
}

Result<QPoint> QtWindowOps::outerPosition() const {
    if (!m_window)
        return report("outer position",
                      Result<QPoint>::failure(QStringLiteral("there is no main window")));
    return Result<QPoint>::success(
        toPhysical(m_window->framePosition(), m_window->screen(), m_window->devicePixelRatio()));
}

Result<double> QtWindowOps::scaleFactor() const {
    if (!m_window)
        return report("scale factor",
                      Result<double>::failure(QStringLiteral("there is no main window")));
    return Result<double>::success(m_window->devicePixelRatio());
}

// Tests one flag among the states, so a window that is both maximized and minimized still counts
// as maximized.
Result<bool> QtWindowOps::isMaximized() const {
    if (!m_window)
        return report("is maximized",
                      Result<bool>::failure(QStringLiteral("there is no main window")));
    return Result<bool>::success(m_window->windowStates().testFlag(Qt::WindowMaximized));
}

// Ids count up from 1 and are not reused after a removal, so a stale id cannot remove a later
// listener. The map is ordered by id, so listeners run in the order they were added.
int QtWindowOps::addResizeListener(ResizeListener listener) {
    const int id = m_nextListener++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void QtWindowOps::removeResizeListener(int id) { m_listeners.erase(id); }

void QtWindowOps::notifyResized() {
    // A copy: a listener may remove itself or others.
    const auto listeners = m_listeners;
    for (const auto &[id, fn] : listeners) {
        // Skips a listener that an earlier one removed during this round. One added during the
        // round is not in the copy and waits for the next.
        if (m_listeners.count(id))
            fn();
    }
}

bool QtWindowOps::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_window && event->type() == QEvent::Resize)
        notifyResized();
    // The base class lets the event through, so the window still handles its own resize.
    return QObject::eventFilter(watched, event);
}

// Needs a window; setResizable() checks for it first.
void QtWindowOps::applySizeLimits() {
    if (m_resizable) {
        // The maximum is lifted first. A window pinned at 400 by 300 with a remembered minimum of
        // 500 by 400 would otherwise have a minimum above its maximum for a moment.
        m_window->setMaximumSize(QSize(windowSizeMax, windowSizeMax));
        m_window->setMinimumSize(m_minimum);
        growToMinimum();
    } else {
        // Equal limits leave no range to resize in. m_minimum is left alone, to be applied when
        // the window becomes resizable again.
        m_window->setMinimumSize(m_window->size());
        m_window->setMaximumSize(m_window->size());
    }
}

void QtWindowOps::growToMinimum() {
    // A window below its new minimum grows to it, as native windows do; Qt leaves that to the
    // window system, which not every platform does.
    const QSize grown = m_window->size().expandedTo(m_minimum);
    // Each side grows on its own: 300 by 500 with a minimum of 400 by 300 becomes 400 by 500.
    if (grown != m_window->size())
        m_window->resize(grown);
}

Status QtWindowOps::setSize(QSize logical) {
    if (Status s = check("set size"); !s)
        return s;
    if (logical.width() <= 0 || logical.height() <= 0)
        return report("set size", failed(QStringLiteral("size must be positive")));
    if (!m_resizable) {
        // Pinned limits would clamp the new size, so they move with it.
        m_window->setMinimumSize(QSize(0, 0));
        // The minimum was dropped to zero above so that the maximum can shrink below the old
        // pinned size, as when going from 800 by 600 to 400 by 300.
        m_window->setMaximumSize(logical);
        m_window->setMinimumSize(logical);
    }
    // A resizable window is held to its minimum: 200 by 500 with a minimum of 400 by 300 becomes
    // 400 by 500. A pinned one takes the size as asked, since QSize() is (-1, -1) and expands
    // nothing.
    m_window->resize(logical.expandedTo(m_resizable ? m_minimum : QSize()));
    return succeeded();
}

Status QtWindowOps::setPosition(QPoint logical) {
    if (Status s = check("set position"); !s)
        return s;
    // The point is where the frame's top-left corner goes, not that of the content.
    m_window->setFramePosition(logical);
    return succeeded();
}

Status QtWindowOps::setPhysicalPosition(QPoint physical) {
    if (Status s = check("set physical position"); !s)
        return s;
    // The window's present screen serves when no screen contains the point.
    const QScreen *screen = m_window->screen();
    for (const QScreen *candidate : QGuiApplication::screens()) {
        // monitorOf() gives the size in physical pixels, to match the point. A 1280 by 720 screen
        // at (0, 0) with ratio 1.5 covers 1920 by 1080, so (1500, 200) is found there and becomes
        // logical (1000, 133).
        if (monitorOf(candidate).geometry.contains(physical)) {
            screen = candidate;
            break;
        }
    }
    m_window->setFramePosition(toLogical(physical, screen));
    return succeeded();
}

Status QtWindowOps::setMinimumSize(QSize logical) {
    if (Status s = check("set minimum size"); !s)
        return s;
    if (logical.width() < 0 || logical.height() < 0)
        return report("set minimum size", failed(QStringLiteral("size must not be negative")));
    // Remembered even while the window is pinned; applying it then would break the pin, so
    // applySizeLimits() does it later.
    m_minimum = logical;
    if (m_resizable) {
        m_window->setMinimumSize(logical);
        growToMinimum();
    }
    return succeeded();
}

Status QtWindowOps::setResizable(bool on) {
    if (Status s = check("set resizable"); !s)
        return s;
    m_resizable = on;
    applySizeLimits();
    return succeeded();
}

Status QtWindowOps::setMaximizable(bool on) {
    if (Status s = check("set maximizable"); !s)
        return s;
    // Only the flag changes: a window that is already maximized stays so.
    m_maximizable = on;
    return succeeded();
}

Status QtWindowOps::setSkipTaskbar(bool on) {
    if (Status s = check("set skip taskbar"); !s)
        return s;
    Status s = report("set skip taskbar", platform::setSkipTaskbar(m_window, on));
    // Kept only when the platform accepted the change, so reapplyTaskbarState() repeats a state
    // that has worked before.
    if (s)
        m_skipTaskbar = on;
    return s;
}

void QtWindowOps::reapplyTaskbarState() {
    // Only the hidden state needs repeating. The status is dropped because report() has already
    // logged a failure.
    if (m_window && m_skipTaskbar)
        report("set skip taskbar", platform::setSkipTaskbar(m_window, true));
}

Status QtWindowOps::setAlwaysOnTop(bool on) {
    if (Status s = check("set always on top"); !s)
        return s;
    if (m_window->flags().testFlag(Qt::WindowStaysOnTopHint) != on)
        m_window->setFlag(Qt::WindowStaysOnTopHint, on);
    return succeeded();
}

Status QtWindowOps::center() {
    if (Status s = check("center"); !s)
        return s;
    const QScreen *screen = m_window->screen();
    if (!screen)
        return report("center", failed(QStringLiteral("the window is on no screen")));
    // Centres the frame in the area left free by panels, all in logical pixels. An 800 by 600
    // frame in a 1920 by 1040 area at (0, 0) goes to (560, 220).
    QRect frame = m_window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    m_window->setFramePosition(frame.topLeft());
    return succeeded();
}

Status QtWindowOps::maximize() {
    if (Status s = check("maximize"); !s)
        return s;
    if (!m_maximizable)
        return report("maximize", failed(QStringLiteral("the window is not maximizable")));
    // Clearing the minimized state brings a minimized window back as maximized; its other states
    // are kept.
    m_window->setWindowStates((m_window->windowStates() & ~Qt::WindowMinimized) |
                              Qt::WindowMaximized);
    return succeeded();
}

Status QtWindowOps::toggleMaximize() {
    if (Status s = check("toggle maximize"); !s)
        return s;
    // Restoring comes before the maximizable check, so a window maximized earlier can still be
    // restored after maximizing was turned off.
    if (m_window->windowStates().testFlag(Qt::WindowMaximized)) {
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMaximized);
        return succeeded();
    }
    if (!m_maximizable)
        return report("toggle maximize", failed(QStringLiteral("the window is not maximizable")));
    return maximize();
}

Status QtWindowOps::startSystemMove() {
    if (Status s = check("start move"); !s)
        return s;
    if (!m_window->startSystemMove())
        return report("start move",
                      failed(QStringLiteral("the window system did not start a move")));
    return succeeded();
}

Status QtWindowOps::startSystemResize(ResizeDirection direction) {
    if (Status s = check("start resize"); !s)
        return s;
    // Refused here as well as by the pinned limits, so the caller gets a clear error.
    if (!m_resizable)
        return report("start resize", failed(QStringLiteral("the window is not resizable")));
    if (!m_window->startSystemResize(edgesOf(direction)))
        return report("start resize",
                      failed(QStringLiteral("the window system did not start a resize")));
    return succeeded();
}

// The corner is kept and only the size is scaled, as toPhysical() expects: 1280 by 720 at (1920,
// 0) with ratio 1.5 becomes 1920 by 1080 at (1920, 0). The screen must not be null.
MonitorInfo QtWindowOps::monitorOf(const QScreen *screen) {
    const QRect g = screen->geometry();
    const double ratio = screen->devicePixelRatio();
    return MonitorInfo{screen->name(),
                       QRect(g.topLeft(), QSize(int(std::lround(g.width() * ratio)),
                                                int(std::lround(g.height() * ratio)))),
                       ratio};
}

Result<std::optional<MonitorInfo>> QtWindowOps::currentMonitor() const {
    using R = Result<std::optional<MonitorInfo>>;
    if (!m_window)
        return report("current monitor", R::failure(QStringLiteral("there is no main window")));
    const QScreen *screen = m_window->screen();
    // A window on no screen is a success without a monitor, unlike a missing window, which is a
    // failure.
    return R::success(screen ? std::optional(monitorOf(screen)) : std::nullopt);
}

// Needs no window, so it works before one is set.
Result<QList<MonitorInfo>> QtWindowOps::availableMonitors() const {
    QList<MonitorInfo> all;
    for (const QScreen *screen : QGuiApplication::screens())
        all << monitorOf(screen);
    return Result<QList<MonitorInfo>>::success(all);
}

} // namespace kumopad
