#include "host/app/desktopapp.h"

#include "base/logging.h"
#include "host/app/mainwindow.h"
#include "host/app/tray.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <QTimer>

namespace kumopad {

namespace {

QElapsedTimer &processTimer() {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}
// Started before main() runs.
const bool startTimerStarted = processTimer().isValid();

} // namespace

double DesktopApp::msSinceStart() { return double(processTimer().nsecsElapsed()) / 1e6; }

DesktopApp::DesktopApp(QObject *parent) : QObject(parent) {
    // Must be set before the first window exists: the frameless window paints its own
    // rounded frame over a fully transparent background.
    QQuickWindow::setDefaultAlphaBuffer(true);
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->setNetworkAccessManagerFactory(&m_networkFactory);
    m_engine->addImportPath(QStringLiteral("qrc:/")); // the Kumopad modules live at qrc:/Kumopad
    m_tray = std::make_unique<Tray>(&DesktopApp::applicationIcon);
    connect(m_tray.get(), &Tray::showRequested, this, &DesktopApp::showMainWindow);
    connect(m_tray.get(), &Tray::expandRequested, this, &DesktopApp::expand);
    connect(m_tray.get(), &Tray::quitRequested, this, &DesktopApp::quit);
    m_host.setTray(m_tray.get());
}

DesktopApp::~DesktopApp() {
    // The QML content goes first: its objects may still talk to the host while being torn down.
    m_host.setMainWindow(nullptr);
    m_mainWindow.reset();
    m_windowOps.setWindow(nullptr);
    m_engine.reset();
}

QIcon DesktopApp::applicationIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512})
        icon.addFile(QStringLiteral(":/icons/kumopad-%1.png").arg(size), QSize(size, size));
    return icon;
}

bool DesktopApp::start(const QUrl &qml) {
    const double loadStart = msSinceStart();
    m_engine->load(qml);
    qCInfo(lcHost).noquote() << QStringLiteral("interface loaded in %1 ms (%2 ms after start)")
                                    .arg(msSinceStart() - loadStart, 0, 'f', 0)
                                    .arg(msSinceStart(), 0, 'f', 0);
    const QList<QObject *> roots = m_engine->rootObjects();
    m_window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
    if (!m_window) {
        qCCritical(lcHost).noquote() << "the interface did not load:" << qml.toString();
        return false;
    }
    MainWindow::applyStartConfiguration(m_window);
    m_window->setColor(Qt::transparent);
    m_windowOps.setWindow(m_window);
    m_mainWindow = std::make_unique<MainWindow>(m_window, &m_windowOps);
    connect(m_mainWindow.get(), &MainWindow::quitRequested, this, &DesktopApp::quit);
    m_host.setMainWindow(m_mainWindow.get());
    m_window->show();
    m_window->requestActivate();
    // The window's icon (eight pictures, up to 512 px, read when the window system takes them)
    // and the tray icon (with its menu the widget style) wait until the deck has had its turn
    // after the first frame, or until the tray is needed.
    m_mainWindow->setTrayProbe([this] { return putUpTray(); });
    connect(
        m_window, &QQuickWindow::frameSwapped, this,
        [this] { QTimer::singleShot(kTrayDelayMs, this, [this] { putUpTray(); }); },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    return true;
}

bool DesktopApp::putUpTray() {
    if (m_trayShown || !m_mainWindow)
        return m_mainWindow && m_mainWindow->trayAvailable();
    m_trayShown = true;
    m_window->setIcon(applicationIcon());
    const bool shown = m_tray->showIcon();
    m_mainWindow->setTrayAvailable(shown);
    m_mainWindow->setTrayProbe({});
    return shown;
}

void DesktopApp::showMainWindow() {
    if (m_mainWindow)
        m_mainWindow->showMainWindow();
}

void DesktopApp::expand() {
    showMainWindow();
    if (!m_mainWindow)
        return;
    Q_EMIT m_host.expandRequested();
}

void DesktopApp::quit() {
    Q_EMIT quitRequested();
    // Nothing is asked and nothing saved here: the interface stores its data as it changes.
    QCoreApplication::exit(0);
}

} // namespace kumopad
