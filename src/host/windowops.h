#pragma once

#include "base/result.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

namespace kumopad {

// A monitor as the window system reports it, in physical pixels.
struct MonitorInfo {
    QString name;
    QRect geometry;           // position and size, physical pixels
    double scaleFactor = 1.0; // physical pixels per logical pixel
    bool operator==(const MonitorInfo &) const = default;
};

enum class ResizeDirection { North, South, West, East, NorthWest, NorthEast, SouthWest, SouthEast };

// The operations the interface performs on its own main window. Each answers a value or an
// error text; implementations write failures to the diagnostic log with the prefix "[win]".
// Queries answer physical pixels; setters take logical pixels unless their name says physical.
class WindowOps {
public:
    using ResizeListener = std::function<void()>;

    virtual ~WindowOps() = default;

    virtual Result<QSize> outerSize() const = 0;      // physical
    virtual Result<QPoint> outerPosition() const = 0; // physical
    virtual Result<double> scaleFactor() const = 0;
    virtual Result<bool> isMaximized() const = 0;

    // Called after every change of the window's size or maximized state.
    virtual int addResizeListener(ResizeListener listener) = 0;
    virtual void removeResizeListener(int id) = 0;

    virtual Status setSize(QSize logical) = 0;
    virtual Status setPosition(QPoint logical) = 0;
    virtual Status setPhysicalPosition(QPoint physical) = 0;
    virtual Status setMinimumSize(QSize logical) = 0;
    virtual Status setResizable(bool on) = 0;
    virtual Status setMaximizable(bool on) = 0;
    virtual Status setSkipTaskbar(bool on) = 0;
    virtual Status setAlwaysOnTop(bool on) = 0;
    virtual Status center() = 0;
    virtual Status maximize() = 0;
    virtual Status toggleMaximize() = 0;

    // Interactive move and resize, handed to the window system while the primary button is down.
    virtual Status startSystemMove() = 0;
    virtual Status startSystemResize(ResizeDirection direction) = 0;

    // The monitor the window is on (nullopt when the window system knows none) and all monitors.
    virtual Result<std::optional<MonitorInfo>> currentMonitor() const = 0;
    virtual Result<QList<MonitorInfo>> availableMonitors() const = 0;
};

} // namespace kumopad
