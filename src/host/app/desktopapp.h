#pragma once

#include "host/app/denyallnetwork.h"
#include "host/app/desktophost.h"
#include "host/app/qtwindowops.h"

#include <QIcon>
#include <QObject>
#include <QQmlApplicationEngine>
#include <QUrl>

#include <memory>

class QQuickWindow;

namespace kumopad {

class MainWindow;
class Tray;

// The desktop side of Kumopad put together: the QML engine with its main window, hiding to the
// tray, the tray icon and the host services. main() adds the single-instance check around it.
class DesktopApp final : public QObject {
    Q_OBJECT
public:
    explicit DesktopApp(QObject *parent = nullptr);
    ~DesktopApp() override;

    // Set before start(): the engine, the host and the window operations exist from construction
    // so the interface's objects can be handed to the QML root as initial properties.
    QQmlApplicationEngine &engine() { return *m_engine; }
    DesktopHost &host() { return m_host; }
    QtWindowOps &windowOps() { return m_windowOps; }

    // Loads `qml` (a Window root), applies the main window's start configuration and shows it;
    // the window's icon and the tray icon follow a second after the first frame, or when the
    // tray is first needed (putUpTray). False when the interface did not load.
    bool start(const QUrl &qml = QUrl(QStringLiteral("qrc:/Kumopad/Shell/Main.qml")));

    QQuickWindow *window() const { return m_window; }
    MainWindow *mainWindow() const { return m_mainWindow.get(); }
    Tray *tray() const { return m_tray.get(); }
    // Sets the window's icon and puts up the tray icon now, if that has not happened yet;
    // whether the desktop has a tray.
    bool putUpTray();

    // The tray's three actions and what a second start does.
    void showMainWindow();
    void expand();
    void quit();

    static QIcon applicationIcon();
    // Milliseconds since the program's static initialisation, for the start-up marks in the log.
    static double msSinceStart();

Q_SIGNALS:
    void quitRequested();

private:
    DenyAllNetworkFactory m_networkFactory;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    DesktopHost m_host;
    QtWindowOps m_windowOps;
    QQuickWindow *m_window = nullptr;
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<Tray> m_tray;
    bool m_trayShown = false;
    // After the first frame: long enough for a session's handshake and the deck it brings.
    static constexpr int kTrayDelayMs = 1000;
};

} // namespace kumopad
