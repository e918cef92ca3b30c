#include "host/app/platformwindow.h"

#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifndef Q_OS_WIN
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace kumopad;

// Real kumopad processes with their own home and runtime folder.
class SingleInstanceTest : public QObject {
    Q_OBJECT

    QTemporaryDir home;
    QString runtimeDir;
    QString program;
    std::vector<std::unique_ptr<QProcess>> processes;

    QProcess *launch() { return launch(runtimeDir); }
    QProcess *launch(const QString &runtime) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name :
             {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
              "KUMOPAD_TEST_CHILD", "DBUS_SESSION_BUS_ADDRESS"})
            env.remove(name);
        env.insert("HOME", home.path());
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(program, {});
        processes.push_back(std::move(p));
        return processes.back().get();
    }

    QString socketPath() const { return QDir(runtimeDir).filePath("kumopad.sock"); }

    static bool output(QProcess *p, QByteArray &seen, const QByteArray &text) {
        seen += p->readAll();
        return seen.contains(text);
    }

private Q_SLOTS:
    void initTestCase() {
#ifdef Q_OS_WIN
        QSKIP("runs the Unix build");
#endif
        program = QFileInfo(testing::fakeVtsPath()).dir().filePath("kumopad");
        QVERIFY2(QFileInfo(program).isExecutable(), "build the kumopad executable first");
        QVERIFY(home.isValid());
        runtimeDir = home.filePath("run");
        QVERIFY(QDir().mkpath(runtimeDir));
        QFile::setPermissions(runtimeDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
    }
    void cleanupTestCase() {
        for (auto &p : processes) {
            p->kill();
            p->waitForFinished(5000);
        }
    }

    void secondStartHandsOverAndEnds() {
        QProcess *first = launch();
        QByteArray firstOut;
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socketPath()), 30000);

        QProcess *second = launch();
        QVERIFY(second->waitForFinished(15000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(output(first, firstOut, "second start: Showing the main window"),
                                 15000);
        QCOMPARE(first->state(), QProcess::Running);

        // The same lines go to the log in the application data folder.
        QFile log(home.filePath(".local/share/Tokinoya Studio/Kumopad/kumopad.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("second start: Showing the main window"));
        QCOMPARE(log.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());

        // Only the owner may reach the socket.
        QCOMPARE(QFile::permissions(socketPath()) &
                     (QFileDevice::WriteOther | QFileDevice::WriteGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());

        // A crash leaves the socket file and the lock behind; the next start takes over.
        first->kill();
        QVERIFY(first->waitForFinished(5000));
        QVERIFY(QFileInfo::exists(socketPath()));
        QProcess *third = launch();
        QByteArray thirdOut;
        QTRY_VERIFY_WITH_TIMEOUT(output(third, thirdOut, "starting on"), 30000);
        QProcess *fourth = launch();
        QVERIFY(fourth->waitForFinished(15000));
        QCOMPARE(fourth->exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(output(third, thirdOut, "second start: Showing the main window"),
                                 15000);
        QCOMPARE(third->state(), QProcess::Running);
    }

    // The same home with another runtime folder is the same store and tokens: the second copy
    // hands over to the one that runs on it, through the channel noted beside the store.
    void otherRuntimeFolderSameStoreHandsOver() {
        const QString otherRuntime = home.filePath("run-other");
        QVERIFY(QDir().mkpath(otherRuntime));
        QFile::setPermissions(otherRuntime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner);
        for (auto &p : processes) { // what earlier tests left running
            p->kill();
            p->waitForFinished(5000);
        }
        // The note a killed copy left behind must not pass for the new one's.
        const QString channel =
            home.filePath(".local/share/Tokinoya Studio/Kumopad/kumopad.sqlite3.channel");
        QFile::remove(channel);
        QProcess *first = launch();
        QByteArray firstOut;
        // It notes its channel beside the store once it holds the store's lock.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(channel), 30000);
        // Once it has answered a start from its own session, its event loop is running.
        QProcess *sameSession = launch();
        QVERIFY(sameSession->waitForFinished(15000));
        QCOMPARE(sameSession->exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(output(first, firstOut, "second start: Showing the main window"),
                                 15000);
        firstOut.clear();

        QProcess *second = launch(otherRuntime);
        QByteArray secondOut;
        QVERIFY(second->waitForFinished(15000));
        secondOut += second->readAll();
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QVERIFY2(second->exitCode() == 0, secondOut.constData());
        QVERIFY(secondOut.contains("already running on these settings"));
        QTRY_VERIFY_WITH_TIMEOUT(output(first, firstOut, "second start: Showing the main window"),
                                 15000);
        QCOMPARE(first->state(), QProcess::Running);
        first->kill();
        QVERIFY(first->waitForFinished(5000));
    }

    void peerCredentials() {
#ifndef Q_OS_WIN
        int fds[2];
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        QVERIFY(platform::localPeerIsSameUser(fds[0]));
        ::close(fds[0]);
        ::close(fds[1]);
        int pipeFds[2];
        QCOMPARE(::pipe(pipeFds), 0);
        QVERIFY(!platform::localPeerIsSameUser(pipeFds[0])); // not a socket: refused
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
#endif
    }
};

KUMOPAD_TEST(SingleInstanceTest)
#include "tst_singleinstance.moc"
