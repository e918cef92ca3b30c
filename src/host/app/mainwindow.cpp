#include "host/app/mainwindow.h"

#include "base/logging.h"
#include "host/app/desktopapp.h"
#include "host/app/platformwindow.h"
#include "host/app/qtwindowops.h"

#include <QDebug>
#include <QEvent>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>

namespace kumopad {

MainWindow::MainWindow(QWindow *window, QtWindowOps *ops, QObject *parent)
    : QObject(parent), m_window(window), m_ops(ops) {
    window->installEventFilter(this);
    if (auto *quick = qobject_cast<QQuickWindow *>(window)) {
        connect(
            quick, &QQuickWindow::frameSwapped, this,
            [] {
                qCInfo(lcFrames).noquote()
                    << QStringLiteral("first frame shown (%1 ms after start)")
                           .arg(DesktopApp::msSinceStart(), 0, 'f', 0);
            },
            Qt::ConnectionType(Qt::DirectConnection | Qt::SingleShotConnection));
        // Every frame of the main window, for timing start-up and redraws from outside; off
        // unless enabled with QT_LOGGING_RULES="kumopad.frames.debug=true".
        // "sync" when the scene starts taking in the items' changes for a frame, so a frame that
        // was already under way when something changed can be told from the one that shows it.
        if (lcFrames().isDebugEnabled()) {
            connect(
                quick, &QQuickWindow::frameSwapped, this, [] { qCDebug(lcFrames) << "frame"; },
                Qt::DirectConnection);
            connect(
                quick, &QQuickWindow::beforeSynchronizing, this,
                [] { qCDebug(lcFrames) << "sync"; }, Qt::DirectConnection);
        }
    }
    connect(window, &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
        // Minimising hides to the tray, like the window's own minimise button.
        if (state == Qt::WindowMinimized && !m_hidden && hasTray())
            QMetaObject::invokeMethod(this, &MainWindow::hideToTray, Qt::QueuedConnection);
    });
}

MainWindow::~MainWindow() {
    if (m_window)
        m_window->removeEventFilter(this);
}

void MainWindow::applyStartConfiguration(QWindow *window) {
    window->setFlag(Qt::FramelessWindowHint, true);
    window->setTitle(QStringLiteral("Kumopad"));
    window->setMinimumSize(QSize(1190, 620));
    window->resize(1440, 880);
    if (const QScreen *screen =
            window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), window->size());
        frame.moveCenter(screen->availableGeometry().center());
        window->setFramePosition(frame.topLeft());
    }
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_window && event->type() == QEvent::Close) {
        // The window is never destroyed: the close is cancelled and the window goes to the tray.
        event->ignore();
        if (hasTray())
            hideToTray();
        else
            Q_EMIT quitRequested();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool MainWindow::hasTray() {
    if (auto probe = std::exchange(m_trayProbe, {}))
        m_trayAvailable = probe();
    return m_trayAvailable;
}

void MainWindow::hideToTray() {
    if (!m_window || m_hidden)
        return;
    if (!hasTray()) {
        m_window->showMinimized();
        return;
    }
    m_hidden = true;
    if (platform::canCloak()) {
        if (Status s = platform::setSkipTaskbar(m_window, true); !s)
            qCWarning(lcWin).noquote() << "hide to tray, taskbar:" << s.error();
        if (Status s = platform::setCloaked(m_window, true); s) {
            Q_EMIT hiddenChanged(true);
            return;
        } else {
            // A window left visible after the user hid it would be worse than a stopped scene.
            qCWarning(lcWin).noquote() << "hide to tray, cloak:" << s.error();
        }
    }
    m_savedPosition = m_window->framePosition();
    m_savedStates = m_window->windowStates() & ~Qt::WindowMinimized;
    m_unmapped = true;
    m_window->hide();
    Q_EMIT hiddenChanged(true);
}

void MainWindow::showMainWindow() {
    if (!m_window)
        return;
    const bool wasHidden = m_hidden;
    m_hidden = false;
    if (platform::canCloak()) {
        if (Status s = platform::setCloaked(m_window, false); !s)
            qCWarning(lcWin).noquote() << "show, uncloak:" << s.error();
        if (Status s = platform::setSkipTaskbar(m_window, false); !s)
            qCWarning(lcWin).noquote() << "show, taskbar:" << s.error();
        if (m_ops)
            m_ops->forgetSkipTaskbar();
    }
    if (m_unmapped) {
        m_unmapped = false;
        m_window->setWindowStates(m_savedStates);
        if (!(m_savedStates & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            m_window->setFramePosition(m_savedPosition);
    }
    m_window->show();
    if (m_window->windowStates() & Qt::WindowMinimized)
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
    if (m_ops && !platform::canCloak())
        m_ops->reapplyTaskbarState();
    m_window->raise();
    m_window->requestActivate();
    if (wasHidden)
        Q_EMIT hiddenChanged(false);
}

} // namespace kumopad
