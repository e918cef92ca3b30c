/*
 * Keeps a pretend window's state in public fields that a test can set or read directly. Queries
 * end in answer() and requests in request(), and those two look up the operation's name among the
 * failing ones. A request is logged before that lookup, so a refused one still appears in the log
 * but changes no field and calls no listener. Assigning a field directly notifies nobody; a test
 * that needs the listeners then calls notify() itself.
 */
#pragma once

// A main window for view tests: queries answer the fields below (physical pixels), every
// request is recorded as a line such as "setSize 420x620", and any operation named in `failing`
// fails (queries and requests alike). Requests change the fields as a window would, and size or
// maximize changes notify the resize listeners.

#include "host/windowops.h"

#include <QSet>
#include <QStringList>

#include <map>

namespace kumopad::testing {

class FakeWindowOps final : public WindowOps {
public:
    QSize size{1440, 880};
    // Centres the default size on the default monitor: (1920 - 1440) / 2 = 240 and (1080 - 880) /
    // 2 = 100.
    QPoint position{240, 100};
    double scale = 1.0;
    bool maximized = false;
    bool alwaysOnTop = false;
    // Resetting this makes currentMonitor() succeed with no monitor, which differs from failing.
    // It is independent of the list below, so a test that changes one may have to change the
    // other.
    std::optional<MonitorInfo> monitor =
        MonitorInfo{QStringLiteral("one"), QRect(0, 0, 1920, 1080), 1.0};
    QList<MonitorInfo> monitors{MonitorInfo{QStringLiteral("one"), QRect(0, 0, 1920, 1080), 1.0}};

    // Holds bare method names such as "setSize", matched exactly, not the logged lines with their
    // arguments.
    QSet<QString> failing;
    QStringList calls; // requests only, in order

    Result<QSize> outerSize() const override { return answer("outerSize", size); }
    Result<QPoint> outerPosition() const override { return answer("outerPosition", position); }
    Result<double> scaleFactor() const override { return answer("scaleFactor", scale); }
    Result<bool> isMaximized() const override { return answer("isMaximized", maximized); }

    int addResizeListener(ResizeListener listener) override {
        // Ids count up from 1 and are not reused, so a stale id cannot remove a later listener.
        m_listeners[m_next] = std::move(listener);
        return m_next++;
    }
    void removeResizeListener(int id) override { m_listeners.erase(id); }
    int listenerCount() const { return int(m_listeners.size()); }

    Status setSize(QSize logical) override {
        return request(QStringLiteral("setSize %1x%2").arg(logical.width()).arg(logical.height()),
                       "setSize", [&] {
                           // The log keeps the logical size while the field gets physical pixels,
                           // fractions cut off: at scale 1.25, 421x620 is logged as such and
                           // stored as 526x775. The field is set before notify() so that listeners
                           // query the new size.
                           size =
                               QSize(int(logical.width() * scale), int(logical.height() * scale));
                           notify();
                       });
    }
    Status setPosition(QPoint logical) override {
        return request(
            QStringLiteral("setPosition %1,%2").arg(logical.x()).arg(logical.y()), "setPosition",
            [&] { position = QPoint(int(logical.x() * scale), int(logical.y() * scale)); });
    }
    Status setPhysicalPosition(QPoint physical) override {
        return request(
            QStringLiteral("setPhysicalPosition %1,%2").arg(physical.x()).arg(physical.y()),
            "setPhysicalPosition", [&] { position = physical; });
    }
    // Only recorded; a current size below the minimum is not raised.
    Status setMinimumSize(QSize logical) override {
        return request(
            QStringLiteral("setMinimumSize %1x%2").arg(logical.width()).arg(logical.height()),
            "setMinimumSize", [] {});
    }
    Status setResizable(bool on) override { return flag("setResizable", on); }
    Status setMaximizable(bool on) override { return flag("setMaximizable", on); }
    Status setSkipTaskbar(bool on) override { return flag("setSkipTaskbar", on); }
    Status setAlwaysOnTop(bool on) override {
        return request(QStringLiteral("setAlwaysOnTop %1").arg(on ? "on" : "off"), "setAlwaysOnTop",
                       [&] { alwaysOnTop = on; });
    }
    Status center() override {
        return request(QStringLiteral("center"), "center", [] {});
    }
    Status maximize() override {
        // The size field keeps its value, and listeners are called even if the window was already
        // maximized.
        return request(QStringLiteral("maximize"), "maximize", [&] {
            maximized = true;
            notify();
        });
    }
    Status toggleMaximize() override {
        return request(QStringLiteral("toggleMaximize"), "toggleMaximize", [&] {
            maximized = !maximized;
            notify();
        });
    }
    Status startSystemMove() override {
        return request(QStringLiteral("startSystemMove"), "startSystemMove", [] {});
    }
    Status startSystemResize(ResizeDirection direction) override {
        // The direction is logged as its enum number, so an expected line has to be built from the
        // same cast.
        return request(QStringLiteral("startSystemResize %1").arg(int(direction)),
                       "startSystemResize", [] {});
    }

    Result<std::optional<MonitorInfo>> currentMonitor() const override {
        return answer("currentMonitor", monitor);
    }
    Result<QList<MonitorInfo>> availableMonitors() const override {
        return answer("availableMonitors", monitors);
    }

    // Calls the resize listeners, as the window system does after a change.
    void notify() {
        // Iterates over a copy so that a listener may add or remove listeners while it runs; such
        // changes count from the next call. The map's order calls them in the order they were
        // added.
        const auto listeners = m_listeners;
        for (const auto &[id, listener] : listeners)
            listener();
    }

private:
    template <typename T> Result<T> answer(const char *op, T value) const {
        if (failing.contains(QLatin1String(op)))
            return Result<T>::failure(QStringLiteral("%1 refused").arg(QLatin1String(op)));
        return Result<T>::success(std::move(value));
    }
    // Runs the change before returning and does not keep it, so callers can capture by reference.
    template <typename Fn> Status request(const QString &line, const char *op, Fn apply) {
        calls << line;
        if (failing.contains(QLatin1String(op)))
            return failed(QStringLiteral("%1 refused").arg(QLatin1String(op)));
        apply();
        return succeeded();
    }
    // For switches with no field behind them: the logged line, such as "setResizable off", is
    // their only trace.
    Status flag(const char *op, bool on) {
        return request(QStringLiteral("%1 %2").arg(QLatin1String(op), on ? "on" : "off"), op,
                       [] {});
    }

    std::map<int, ResizeListener> m_listeners;
    int m_next = 1;
};

} // namespace kumopad::testing
