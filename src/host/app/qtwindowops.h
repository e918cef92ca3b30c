#pragma once

#include "host/windowops.h"

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <map>

namespace kumopad {

// WindowOps on a QWindow. Qt has no "resizable" or "maximizable" switch, so both are kept here:
// a window that is not resizable has its minimum and maximum pinned to its size (the requested
// minimum is applied again when it becomes resizable); one that is not maximizable refuses
// maximize. Every failure is also written to the log as "[win] <operation>: <error>".
class QtWindowOps final : public QObject, public WindowOps {
    Q_OBJECT
public:
    explicit QtWindowOps(QWindow *window = nullptr, QObject *parent = nullptr);
    ~QtWindowOps() override;

    void setWindow(QWindow *window);
    QWindow *window() const { return m_window; }

    Result<QSize> outerSize() const override;
    Result<QPoint> outerPosition() const override;
    Result<double> scaleFactor() const override;
    Result<bool> isMaximized() const override;

    int addResizeListener(ResizeListener listener) override;
    void removeResizeListener(int id) override;

    Status setSize(QSize logical) override;
    Status setPosition(QPoint logical) override;
    Status setPhysicalPosition(QPoint physical) override;
    Status setMinimumSize(QSize logical) override;
    Status setResizable(bool on) override;
    Status setMaximizable(bool on) override;
    Status setSkipTaskbar(bool on) override;
    Status setAlwaysOnTop(bool on) override;
    Status center() override;
    Status maximize() override;
    Status toggleMaximize() override;
    Status startSystemMove() override;
    Status startSystemResize(ResizeDirection direction) override;

    Result<std::optional<MonitorInfo>> currentMonitor() const override;
    Result<QList<MonitorInfo>> availableMonitors() const override;

    bool resizable() const { return m_resizable; }
    bool maximizable() const { return m_maximizable; }
    bool skipTaskbar() const { return m_skipTaskbar; }
    // Applies the taskbar state again after the window was shown (a re-created native window
    // starts without it).
    void reapplyTaskbarState();
    // For showing from the tray, which always puts the window back in the taskbar.
    void forgetSkipTaskbar() { m_skipTaskbar = false; }

    static MonitorInfo monitorOf(const QScreen *screen);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Status check(const char *operation) const;
    Status report(const char *operation, Status status) const;
    template <typename T> Result<T> report(const char *operation, Result<T> result) const;
    void applySizeLimits();
    void growToMinimum();
    void notifyResized();

    QPointer<QWindow> m_window;
    QMetaObject::Connection m_stateConnection;
    bool m_resizable = true;
    bool m_maximizable = true;
    bool m_skipTaskbar = false;
    QSize m_minimum;
    std::map<int, ResizeListener> m_listeners;
    int m_nextListener = 1;
};

} // namespace kumopad
