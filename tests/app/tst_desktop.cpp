/*
 * Runs DesktopApp on small QML scenes and checks its window, tray and model lookup from the
 * outside, then checks the lines, permissions and rollover of the diagnostic log. Window tests
 * keep the app in one shared member, usually filled by startApp(), and cleanup() destroys it
 * before the next test or data row. Tray clicks are simulated by emitting the icon's signal or
 * triggering menu actions; the effects are read from window state, signal counts and the scene's
 * ticks property. Quitting needs an event loop and exit code of its own, so that test starts this
 * executable again as a child process.
 */
#include "base/logging.h"
#include "host/app/desktopapp.h"
#include "host/app/diagnosticlog.h"
#include "host/app/mainwindow.h"
#include "host/app/qtwindowops.h"
#include "host/app/tray.h"

#include "testmain.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace kumopad;

namespace {

// A window whose Timer counts while the test watches: proof that the scene is alive.
const char *timerWindow = R"(
import QtQuick
Window {
    property int ticks: 0
    Timer { interval: 5; repeat: true; running: true; onTriggered: ticks++ }
}
)";

// Returns an empty URL if the file cannot be opened. An existing file of that name is overwritten,
// and f closes on return, so the text is on disk before the caller loads the URL.
QUrl writeQml(const QTemporaryDir &dir, const QString &name, const QByteArray &text) {
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(text);
    return QUrl::fromLocalFile(f.fileName());
}

// Looks the property up by name; a scene without it reads as 0, so a wait for more ticks would
// time out rather than pass.
int ticks(QQuickWindow *w) { return w->property("ticks").toInt(); }

// Quit from the tray while a QML Timer and a clock-like QTimer keep working: exit code 0.
int quitWhileBusy(const QStringList &) {
    QTemporaryDir dir;
    DesktopApp app;
    // Codes 3 and 4 tell a scene that did not start from a timer that never fired; the parent
    // accepts only 0.
    if (!app.start(writeQml(dir, "Busy.qml", timerWindow)))
        return 3;
    QTimer busy;
    int work = 0;
    QObject::connect(&busy, &QTimer::timeout, [&work] { ++work; });
    busy.start(1);
    // The shot can only fire once exec() below is running, so the quit arrives inside a live loop,
    // after the 1 ms timer has had about 100 ms to work.
    QTimer::singleShot(100, app.tray(), [&app] { app.tray()->activateItem("quit"); });
    const int code = QCoreApplication::exec();
    return work > 0 ? code : 4;
}
// The name must match the value that quitEndsTheProcessWithZeroWhileWorkRuns puts into the child's
// environment.
KUMOPAD_TEST_CHILD(quitWhileBusy, quitWhileBusy)

} // namespace

class DesktopTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Declared after dir and so destroyed before it, while the folder with the QML file still
    // exists.
    std::unique_ptr<DesktopApp> app;

    // Reports failure as null because QVERIFY returns without a value and cannot be used here;
    // each caller checks the pointer before using it.
    QQuickWindow *startApp() {
        app = std::make_unique<DesktopApp>();
        if (!app->start(writeQml(dir, "Timer.qml", timerWindow)))
            return nullptr;
        QQuickWindow *w = app->window();
        if (!QTest::qWaitForWindowExposed(w))
            return nullptr;
        // The override below has to come after this call, so that what putting up the tray finds
        // out about the platform cannot replace it.
        app->putUpTray(); // at once rather than a second after the first frame; offscreen has none
        // A desktop with a tray unless a test says otherwise.
        app->mainWindow()->setTrayAvailable(true);
        return w;
    }

private Q_SLOTS:
    // Also runs after a failed check and after each data row. Without it, make_unique in the next
    // test would build the new app while the old one is still alive.
    void cleanup() { app.reset(); }

    void startConfiguration() {
        QQuickWindow *w = startApp();
        QVERIFY(w);
        // Timer.qml sets no flags, colour, title or size, so the values checked here come from the
        // app.
        QVERIFY(w->flags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(w->color(), QColor(Qt::transparent));
        QCOMPARE(w->title(), QStringLiteral("Kumopad"));
        QCOMPARE(w->size(), QSize(1440, 880));
        QCOMPARE(w->minimumSize(), QSize(1190, 620));
        QVERIFY(w->isVisible());
        // The icon arrives with the tray; before that it is null, as
        // closeBeforeTheTrayIsUpAsksForItFirst checks.
        QVERIFY(!w->icon().isNull());
        QCOMPARE(app->tray()->icon()->toolTip(), QStringLiteral("Kumopad"));
        QCOMPARE(app->tray()->labels(), QStringList({"显示主界面", "展开完整版", "退出"}));
        QCOMPARE(app->tray()->itemIds(), QStringList({"show", "expand", "quit"}));
    }

    void hideToTrayKeepsTheSceneRunning() {
        DesktopApp early;
        QVERIFY(!early.host().hideToTray().ok()); // nothing to hide before the window exists

        QQuickWindow *w = startApp();
        QVERIFY(w);
        w->setFramePosition(QPoint(33, 44));
        QVERIFY(app->host().hideToTray().ok());
        QVERIFY(app->mainWindow()->isHiddenToTray());
        QVERIFY(!w->isVisible());

        const int before = ticks(w);
        // With a 5 ms interval this needs four more ticks, for example from 12 to 16, so a single
        // tick already queued at the time of hiding is not enough.
        QTRY_VERIFY(ticks(w) > before + 3); // counting on while hidden
        QVERIFY(!w->isVisible());

        // Offscreen has no icon to click, so the signal is emitted directly. Its handler runs
        // within the emit, which is why visibility can be checked without waiting.
        Q_EMIT app->tray()->icon()->activated(QSystemTrayIcon::Trigger);
        QVERIFY(w->isVisible());
        QVERIFY(!app->mainWindow()->isHiddenToTray());
        QCOMPARE(w->framePosition(), QPoint(33, 44));
        // Focus arrives through the event loop, hence the retry; the cast gives QCOMPARE two
        // values of the same type.
        QTRY_COMPARE(QGuiApplication::focusWindow(), static_cast<QWindow *>(w));
        const int shown = ticks(w);
        QTRY_VERIFY(ticks(w) > shown);
    }

    void closeAndMinimiseHideInsteadOfEnding() {
        QQuickWindow *w = startApp();
        QVERIFY(w);
        // Turns null if closing destroys the window, which tells a hidden window from a deleted
        // one.
        QPointer<QQuickWindow> alive(w);
        w->close();
        QVERIFY(alive);
        QVERIFY(app->mainWindow()->isHiddenToTray());
        QVERIFY(!w->isVisible());

        app->showMainWindow();
        QVERIFY(w->isVisible());
        w->setWindowStates(Qt::WindowMinimized);
        QTRY_VERIFY(app->mainWindow()->isHiddenToTray());
        app->showMainWindow();
        QVERIFY(!w->windowStates().testFlag(Qt::WindowMinimized));
        QVERIFY(w->isVisible());
    }

    // A close in the moment before the tray is put up asks for the tray first: without one
    // the window must not hide to nowhere.
    void closeBeforeTheTrayIsUpAsksForItFirst() {
        // Built by hand because startApp() would already put the tray up.
        app = std::make_unique<DesktopApp>();
        QVERIFY(app->start(writeQml(dir, "Timer.qml", timerWindow)));
        QQuickWindow *w = app->window();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // Holds only while the wait above ends before the app puts the tray up by itself.
        QVERIFY(w->icon().isNull()); // not yet put up
        QSignalSpy quit(app.get(), &DesktopApp::quitRequested);
        w->close(); // offscreen: no tray
        QCOMPARE(quit.count(), 1);
        QVERIFY(!app->mainWindow()->isHiddenToTray());
        // The icon was null before the close, so having one now shows that the close itself put
        // the tray up.
        QVERIFY(!w->icon().isNull());
        QVERIFY(!app->mainWindow()->trayAvailable());
    }

    void withoutATrayHidingMinimisesAndClosingQuits() {
        QQuickWindow *w = startApp();
        QVERIFY(w);
        app->mainWindow()->setTrayAvailable(false);
        QSignalSpy quit(app.get(), &DesktopApp::quitRequested);
        // Succeeds although there is no tray: minimising counts as a valid way to hide.
        QVERIFY(app->host().hideToTray().ok());
        QVERIFY(!app->mainWindow()->isHiddenToTray());
        QTRY_VERIFY(w->windowStates().testFlag(Qt::WindowMinimized));
        QVERIFY(w->isVisible()); // still in the taskbar, the only way back
        QCOMPARE(quit.count(), 0);

        // Brings the window back first, so that the close below acts on a normal window and not on
        // a minimised one.
        app->showMainWindow();
        QVERIFY(!w->windowStates().testFlag(Qt::WindowMinimized));
        QPointer<QQuickWindow> alive(w);
        w->close();
        QVERIFY(alive);
        QCOMPARE(quit.count(), 1);
    }

    void trayClicks_data() {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("shows");
        QTest::addColumn<int>("expandEvents");
        QTest::newRow("left click") << int(QSystemTrayIcon::Trigger) << true << 0;
        QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << true << 1;
        QTest::newRow("right click opens only the menu")
            << int(QSystemTrayIcon::Context) << false << 0;
        QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << false << 0;
    }
    void trayClicks() {
        QFETCH(int, reason);
        QFETCH(bool, shows);
        QFETCH(int, expandEvents);
        QQuickWindow *w = startApp();
        QVERIFY(w);
        QSignalSpy expands(&app->host(), &WindowHost::expandRequested);
        // Starts hidden, so a visible window afterwards can only come from the click.
        app->mainWindow()->hideToTray();
        Q_EMIT app->tray()->icon()->activated(QSystemTrayIcon::ActivationReason(reason));
        QCOMPARE(w->isVisible(), shows);
        QCOMPARE(expands.count(), expandEvents);
    }

    void updateTrayRelabelsAndKeepsTheItems() {
        QQuickWindow *w = startApp();
        QVERIFY(w);
        // Watches the menu that relabelling replaces; it may be deleted only when the event loop
        // runs, so the check below retries.
        QPointer<QMenu> old = app->tray()->menu();
        QVERIFY(app->host().setTrayLabels("Show window", "Expand window", "Quit").ok());
        QCOMPARE(app->tray()->labels(), QStringList({"Show window", "Expand window", "Quit"}));
        QCOMPARE(app->tray()->itemIds(), QStringList({"show", "expand", "quit"}));
        // The icon must follow to the new menu, or a right click would still refer to the one
        // being deleted.
        QCOMPARE(app->tray()->icon()->contextMenu(), app->tray()->menu());
        QTRY_VERIFY(!old); // the replaced menu is gone

        // The new items act by id: show, expand (show + expand request), quit.
        int expands = 0, quits = 0;
        connect(&app->host(), &WindowHost::expandRequested, this, [&expands] { ++expands; });
        connect(app.get(), &DesktopApp::quitRequested, this, [&quits] { ++quits; });
        // Indexes follow itemIds(): 0 is show, 1 is expand, 2 is quit.
        const QList<QAction *> items = app->tray()->menu()->actions();
        app->mainWindow()->hideToTray();
        items[0]->trigger();
        QVERIFY(w->isVisible());
        QCOMPARE(expands, 0);
        app->mainWindow()->hideToTray();
        items[1]->trigger();
        QVERIFY(w->isVisible());
        QCOMPARE(expands, 1);
        items[2]->trigger();
        QCOMPARE(quits, 1);
    }

    void modelLookupRunsTheSearch() {
        // A model folder below the hint, as VTube Studio keeps them.
        QVERIFY(QDir(dir.path()).mkpath("Live2D/Cloud"));
        QFile model(dir.filePath("Live2D/Cloud/Cloud.vtube.json"));
        QVERIFY(model.open(QIODevice::WriteOnly));
        model.write(R"({"Name":"Cloud"})");
        model.close();

        // Never started: the lookup works without a window.
        DesktopApp desktop;
        auto ask = [&](const QString &name) {
            // Shared with the continuation, so it stays valid if a failed check leaves the test
            // before the answer comes. An empty optional means no answer yet, unlike an answer
            // whose found is false.
            auto slot = std::make_shared<std::optional<ModelLookupResult>>();
            desktop.host()
                .readVtsModel(name, QString(), dir.filePath("Live2D"))
                .then([slot](ModelLookupResult r) { *slot = std::move(r); });
            return slot;
        };
        auto found = ask(QStringLiteral("Cloud.vtube.json"));
        QTRY_VERIFY(found->has_value());
        QVERIFY((*found)->found);
        QCOMPARE((*found)->json, QStringLiteral(R"({"Name":"Cloud"})"));

        // A path, not a plain name.
        auto unsafe = ask(QStringLiteral("../Cloud/Cloud.vtube.json"));
        QTRY_VERIFY(unsafe->has_value());
        // Seen from Live2D/Cloud this path leads to the very file found above, so it is turned
        // down for its form and not because the file is missing.
        QVERIFY(!(*unsafe)->found);
    }

    void interfaceLoadsNothingFromTheNetwork() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        int connections = 0;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            ++connections;
            // Frees the socket at once instead of leaving it to the server, its parent.
            delete server.nextPendingConnection();
        });
        const QByteArray qml = R"(
import QtQuick
Window {
    required property string remote
    property alias remoteStatus: remoteImage.status
    property alias inlineStatus: inlineImage.status
    Image { id: remoteImage; source: remote }
    Image { id: inlineImage; source: "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==" }
}
)";
        app = std::make_unique<DesktopApp>();
        // Must be set before start(): remote is a required property, and the window cannot be
        // created without it.
        app->engine().setInitialProperties(
            {{"remote",
              QStringLiteral("http://127.0.0.1:%1/avatar.png").arg(server.serverPort())}});
        QVERIFY(app->start(writeQml(dir, "Net.qml", qml)));
        QQuickWindow *w = app->window();
        constexpr int ready = 1, error = 3; // Image.Ready, Image.Error
        // The inline image is the control: it shows that images load at all, so the remote one's
        // error comes from its address.
        QTRY_COMPARE(w->property("inlineStatus").toInt(), ready);
        QTRY_COMPARE(w->property("remoteStatus").toInt(), error);
        // Had the request gone out, the server would have seen it before the image failed.
        QCOMPARE(connections, 0);
    }

    void quitEndsTheProcessWithZeroWhileWorkRuns() {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KUMOPAD_TEST_CHILD", "quitWhileBusy");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        // False if the child does not start or runs longer than 60 seconds.
        QVERIFY(child.waitForFinished(60000));
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }
};

class DiagnosticLogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesLinesPrivatelyAndStartsAfreshWhenLarge() {
        QTemporaryDir dir;
        // The logs folder does not exist yet, so installing has to create it.
        const QString path = dir.filePath("logs/kumopad.log");
        QVERIFY(installDiagnosticLog(path));
        // Lines of our categories start with their area; others have none.
        QtWindowOps ops; // no window yet: every operation fails
        // The failing call writes the first expected line itself; the two messages below add the
        // others.
        QVERIFY(!ops.setSize(QSize(10, 10)).ok());
        qCInfo(lcVts) << "port" << 8001 << "authentication failed";
        qInfo() << "third line";
        uninstallDiagnosticLog();

        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        // Each line ends in a newline, so splitting three lines gives four pieces.
        QCOMPARE(lines.size(), 4); // three lines and the empty rest
        QVERIFY2(lines[0].endsWith(" WARN [win] set size: there is no main window"), lines[0]);
        QVERIFY2(lines[1].endsWith(" INFO [vts] port 8001 authentication failed"), lines[1]);
        QVERIFY2(lines[2].endsWith(" INFO third line"), lines[2]);
        QCOMPARE(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        f.close();

        QVERIFY(f.open(QIODevice::Append));
        // Appends 1,048,577 bytes to the three lines already there, which takes the file past one
        // MiB before the log is installed again.
        f.write(QByteArray(1024 * 1024 + 1, 'x'));
        f.close();
        QVERIFY(installDiagnosticLog(path));
        qInfo() << "fresh";
        uninstallDiagnosticLog();
        // The large log is kept beside the new one under the added suffix.
        QVERIFY(QFile::exists(path + ".1"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().endsWith(" INFO fresh\n"));
    }
};

KUMOPAD_TEST(DesktopTest)
KUMOPAD_TEST(DiagnosticLogTest)
#include "tst_desktop.moc"
