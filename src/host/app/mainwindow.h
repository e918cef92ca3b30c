#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWindow>

#include <functional>

namespace kumopad {

class QtWindowOps;

// The main window's life beside the tray: it is either shown or hidden to the tray, never
// closed. A close request (Alt+F4, the window manager's close) and a minimise by the window
// system are turned into hiding. On a desktop without a tray, hiding minimises and closing quits.
//
// Hiding takes the window off the screen and out of the taskbar while everything in it goes on.
// On Windows the compositor cloak does that and the window keeps rendering. Elsewhere there is
// no such cloak that works everywhere (X11 window managers keep windows on screen, opacity needs
// a compositor and still takes clicks, Wayland places nothing), so the window is unmapped: the
// scene stops drawing frames, while the QML engine, its Timers and bindings, our clocks and the
// WebSocket sessions keep running on the event loop. Showing puts back position, window state,
// taskbar presence and focus.
class MainWindow final : public QObject {
    Q_OBJECT
public:
    MainWindow(QWindow *window, QtWindowOps *ops, QObject *parent = nullptr);
    ~MainWindow() override;

    // The fixed start configuration: frameless, transparent, 1440 × 880 centred on the primary
    // screen, minimum 1190 × 620, title Kumopad. Does not show the window.
    static void applyStartConfiguration(QWindow *window);

    QWindow *window() const { return m_window; }
    bool isHiddenToTray() const { return m_hidden; }

    // Without a tray there is no way back to a hidden window: hiding then minimises instead
    // (the window stays in the taskbar), and a close request from the desktop quits.
    void setTrayAvailable(bool available) { m_trayAvailable = available; }
    bool trayAvailable() const { return m_trayAvailable; }
    // Called, when set, the first time the tray matters (a close, a minimise, a hide) before
    // the tray was put up: the application puts it up then and says whether there is one.
    void setTrayProbe(std::function<bool()> probe) { m_trayProbe = std::move(probe); }

    void hideToTray();
    // "Showing the main window": back on screen and in the taskbar, shown, not minimised, focused.
    void showMainWindow();

Q_SIGNALS:
    void hiddenChanged(bool hidden);
    // A close request from the desktop while there is no tray to hide to.
    void quitRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWindow> m_window;
    QtWindowOps *m_ops;
    bool hasTray();

    bool m_trayAvailable = true;
    std::function<bool()> m_trayProbe;
    bool m_hidden = false;
    bool m_unmapped = false; // hidden with hide(), not cloaked
    QPoint m_savedPosition;
    Qt::WindowStates m_savedStates;
};

} // namespace kumopad
