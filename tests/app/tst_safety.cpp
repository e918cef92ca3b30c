// Safety: tokens never reach the diagnostic log, the single-instance channel serves nobody but
// its own user, and the interface's QML fetches nothing from the network, whatever way a
// component asks for it.

#include "host/app/desktopapp.h"
#include "host/app/diagnosticlog.h"
#include "host/app/singleinstance.h"
#include "resources/texts.h"
#include "state/services.h"
#include "storage/configstore.h"
#include "storage/kvstore.h"
#include "vts/vtsclient.h"

#include "fakehost.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>
#include <thread>

#ifdef Q_OS_UNIX
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace kumopad;

namespace {

// The simulator as a child process; its first line names the port.
struct Simulator {
    QProcess process;
    // Stays 0 until start() has read the announced port.
    quint16 port = 0;
    // Starts the simulator and waits for its announcement. With `wanted` 0 the port to use is the
    // one it reports, not the one passed in. Returns false if the process does not start, stays
    // silent for 15 seconds or prints something else first. Its error output goes to the test's
    // own, which keeps the announcement alone on the channel read here.
    bool start(quint16 wanted = 0) {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(testing::fakeVtsPath(),
                      QStringList{"--port", QString::number(wanted), "--quit-on-eof", "--log",
                                  QDir::temp().filePath("kumopad-safety-sim.jsonl")});
        if (!process.waitForStarted(5000) || !process.waitForReadyRead(15000))
            return false;
        const QByteArray line = process.readLine().trimmed();
        // "listening " is 10 characters long, so for "listening 8001" mid(10) leaves "8001". Text
        // that is not a number becomes 0, which the return line rejects.
        port = quint16(line.mid(10).toUInt());
        return line.startsWith("listening ") && port != 0;
    }
    ~Simulator() {
        process.kill();
        process.waitForFinished(5000);
    }
};

#ifdef Q_OS_UNIX
// In a child running as `uid`: connects to the socket at `path`, sends the second-start notice
// and waits for an answer. 0: answered, 1: refused or no answer, 2: could not switch users.
int knockAs(uid_t uid, const QByteArray &path) {
    const pid_t pid = fork();
    if (pid == 0) {
        // The group has to change first: once setuid() has given up root, the process may no
        // longer change its group. The child leaves through _exit() throughout, so the exit
        // handlers copied from the test process do not run in it.
        if (setgid(uid) != 0 || setuid(uid) != 0)
            _exit(2);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // addr was zeroed and one byte is held back, so the path stays null-terminated even when
        // it fills the field.
        std::strncpy(addr.sun_path, path.constData(), sizeof addr.sun_path - 1);
        if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
            _exit(1);
        const char notice[] = "kumopad second-start\n";
        // sizeof counts the closing null byte of the literal, so 21 of the 22 bytes are sent,
        // ending with the newline.
        if (write(fd, notice, sizeof notice - 1) < 0)
            _exit(1);
        pollfd p{fd, POLLIN, 0};
        char buf[8] = {};
        // Waits up to 3 seconds and looks at the first byte of the reply alone. If the other side
        // just closes the connection, read() returns 0 and this counts as no answer.
        if (poll(&p, 1, 3000) == 1 && read(fd, buf, sizeof buf) > 0 && buf[0] == 'o')
            _exit(0);
        _exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal, for instance by writing to a connection already closed, has no
    // exit code and is reported as 1, no answer.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
#endif

} // namespace

// Each test proves that something does not happen, so each also shows that it could have been
// noticed: the refusal is in the log, the owner's knock is answered, and the QML item reports that
// it gave up.
class SafetyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A token is granted, stored, used, then refused by a restarted VTube Studio that forgot
    // it; all with every log category on. The log names what happened, never the token.
    void tokensNeverReachTheLog() {
        QTemporaryDir dir;
        const QString logPath = dir.filePath("kumopad.log");
        // The log goes in before the first connection, so the granting of the first token falls
        // within what is checked.
        QVERIFY(installDiagnosticLog(logPath));
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));

        Simulator sim;
        QVERIFY(sim.start());
        auto kv = KvStore::open(dir.filePath("kumopad.sqlite3"));
        ConfigStore config(*kv);
        config.mergeConfig(Json{
            {"instances",
             Json::array({Json{
                 {"id", "i1"}, {"port", sim.port}, {"label", "Main"}, {"authToken", nullptr}}})}});
        SystemClock clock;
        testing::FakeHost host; // an idle desktop: no model files, the tray answers
        Translator translator;
        Runtime runtime;
        auto services = std::make_unique<Services>(
            ServiceDeps{config, clock, webSocketFactory(), host, translator, runtime});
        QTRY_VERIFY_WITH_TIMEOUT(services->instances().connectedSessions().size() == 1, 20000);
        const std::string token =
            config.loadConfig()["instances"][0].value("authToken", std::string());
        // Also guards the search at the end: it means little unless there is a real token to look
        // for.
        QVERIFY(token.size() >= 16);

        // The instance comes back without the token on record: refusal, new prompt, new token.
        const quint16 port = sim.port;
        // The stored configuration names this port, so the second simulator must listen on the
        // same one. Waiting for the first to end frees the port before it is taken again.
        sim.process.kill();
        sim.process.waitForFinished(5000);
        Simulator again;
        QVERIFY(again.start(port));
        QTRY_VERIFY_WITH_TIMEOUT(
            config.loadConfig()["instances"][0].value("authToken", std::string()) != token, 30000);
        const std::string second =
            config.loadConfig()["instances"][0].value("authToken", std::string());
        QTRY_VERIFY_WITH_TIMEOUT(services->instances().connectedSessions().size() == 1, 20000);
        // The services are destroyed while the log is still installed, so what they write on
        // shutdown is checked too.
        services.reset();
        QLoggingCategory::setFilterRules(QString());
        uninstallDiagnosticLog();

        QFile log(logPath);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        // Shows that the refusal was really logged. Without this, an empty log would pass the two
        // token checks.
        QVERIFY2(text.contains("authentication failed"), text.right(2000).constData());
        QVERIFY(!text.contains(QByteArray::fromStdString(token)));
        QVERIFY(!second.empty() && !text.contains(QByteArray::fromStdString(second)));
    }

    void singleInstanceServesOnlyItsUser_data() {
        QTest::addColumn<bool>("socketOpenToAll");
        QTest::newRow("socket as created") << false;
        QTest::newRow("socket file opened to everyone") << true; // the peer check alone
    }
    void singleInstanceServesOnlyItsUser() {
#ifndef Q_OS_UNIX
        QSKIP("needs a second user account");
#else
        QFETCH(bool, socketOpenToAll);
        // The child can switch to another user just when the test runs as root; otherwise the test
        // is skipped.
        if (geteuid() != 0)
            QSKIP("switching to another user needs root");
        QTemporaryDir dir;
        // Opens the temporary folder, which is private to its owner by default, to everyone.
        // Otherwise the other user would be stopped at the folder and the socket itself would not
        // be tested. Qt's permission flags use hexadecimal digits, hence 0x7777 and not octal
        // 0777.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777)));
        SingleInstance primary(dir.path());
        QCOMPARE(primary.claim(), SingleInstance::Role::Primary);
        QSignalSpy seconds(&primary, &SingleInstance::secondStart);
        const QByteArray path = QFile::encodeName(primary.serverName());
        if (socketOpenToAll)
            QVERIFY(QFile::setPermissions(primary.serverName(), QFileDevice::Permissions(0x7777)));

        const uid_t nobody = 65534;
        int answer = -1;
        // The child blocks in its own process; keep serving events meanwhile.
        std::thread knock([&] { answer = knockAs(nobody, path); });
        // The waiting macro runs the event loop, which lets the primary in this thread handle the
        // knock. Its 10 seconds leave room for the child's 3 second wait.
        QTRY_VERIFY_WITH_TIMEOUT(answer != -1, 10000);
        knock.join();
        if (answer == 2)
            QSKIP("cannot switch to the user nobody");
        QCOMPARE(answer, 1);
        // Gives a late secondStart signal time to arrive before the count is compared with 0.
        QTest::qWait(200);
        QCOMPARE(seconds.count(), 0);

        // The same knock by the owner is served: the refusal above was about the user.
        std::thread own([&] { answer = knockAs(geteuid(), path); });
        // Waits for the signal, since `answer` still holds 1 from the first knock. The new value
        // is read after join(), when the thread has finished writing it.
        QTRY_VERIFY_WITH_TIMEOUT(seconds.count() == 1, 10000);
        own.join();
        QCOMPARE(answer, 0);
#endif
    }

    void qmlFetchesNothingFromTheNetwork_data() {
        QTest::addColumn<QByteArray>("item");
        // Each item asks for REMOTE and sets `done` once it gave up.
        QTest::newRow("image") << QByteArray("Image { source: REMOTE; onStatusChanged: "
                                             "if (status === Image.Error) root.done = true }");
        QTest::newRow("animated image")
            << QByteArray("AnimatedImage { source: REMOTE; onStatusChanged: "
                          "if (status === Image.Error) root.done = true }");
        QTest::newRow("border image")
            << QByteArray("BorderImage { source: REMOTE; onStatusChanged: "
                          "if (status === BorderImage.Error) root.done = true }");
        QTest::newRow("loader") << QByteArray("Loader { source: REMOTE + \".qml\"; "
                                              "onStatusChanged: if (status === Loader.Error) "
                                              "root.done = true }");
        QTest::newRow("font") << QByteArray("FontLoader { source: REMOTE; onStatusChanged: "
                                            "if (status === FontLoader.Error) root.done = true }");
        QTest::newRow("request") << QByteArray(
            "Item { Component.onCompleted: { var r = new "
            "XMLHttpRequest(); r.onreadystatechange = function() { "
            "if (r.readyState === XMLHttpRequest.DONE) root.done = "
            "true }; r.open(\"GET\", REMOTE); r.send() } }");
    }
    void qmlFetchesNothingFromTheNetwork() {
        QFETCH(QByteArray, item);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        int connections = 0;
        // A request that got through would be counted and then dropped at once. A real listener is
        // needed here: with nothing on the port, a request that was sent and one that was blocked
        // would look the same.
        connect(&server, &QTcpServer::newConnection, this, [&] {
            ++connections;
            delete server.nextPendingConnection();
        });
        // The quotes are part of the replacement, so REMOTE becomes a QML string literal. That is
        // why the Loader row can append ".qml" to it.
        const QByteArray remote =
            "\"http://127.0.0.1:" + QByteArray::number(server.serverPort()) + "/x.png\"";
        item.replace("REMOTE", remote);
        const QByteArray qml =
            "import QtQuick\nWindow {\n id: root\n property bool done: false\n " + item + "\n}\n";
        QTemporaryDir dir;
        QFile f(dir.filePath("Remote.qml"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(qml);
        f.close();
        DesktopApp app;
        QVERIFY(app.start(QUrl::fromLocalFile(f.fileName())));
        // Waits until the component reports failure, so the count is taken after the attempt. The
        // extra 100 ms let a connection still on its way be counted.
        QTRY_VERIFY_WITH_TIMEOUT(app.window()->property("done").toBool(), 10000);
        QTest::qWait(100);
        QCOMPARE(connections, 0);
    }
};

KUMOPAD_TEST(SafetyTest)
#include "tst_safety.moc"
