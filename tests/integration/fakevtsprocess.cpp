/*
 * Runs the simulator as a child process and speaks to it in two ways: control lines over stdin and
 * stdout, and API messages over a WebSocket. start() launches a fresh run and learns the port from
 * the first output line, so it has to come before command() or a connection. Control answers are
 * matched to commands by order alone, one line for each. What the simulator received is read back
 * from its log file, parsed anew on each query. The peer gathers incoming messages in one list,
 * and its waiting methods run the Qt event loop until a match turns up there.
 */
#include "fakevtsprocess.h"

#include "base/ids.h"
#include "testmain.h"

#include <QFile>
#include <QTest>

namespace kumopad::testing {

FakeVtsProcess::FakeVtsProcess() {
    // stderr carries nothing but start-up errors once a log file is given
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

// m_dir is destroyed before m_process, so the child that logs into it is stopped here first.
FakeVtsProcess::~FakeVtsProcess() { kill(); }

QString FakeVtsProcess::fixtureModels() {
    return fixturesDir() + QStringLiteral("/vts/models.json");
}

QString FakeVtsProcess::sampleModels() {
    return fixturesDir() + QStringLiteral("/../../tools/fake-vts/models/sample.json");
}

Json FakeVtsProcess::readModels(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    // An unreadable file and text that is not JSON both give null, so callers check is_object()
    // first.
    return parseJson(file.readAll()).value_or(nullptr);
}

QString FakeVtsProcess::logPath() const {
    return m_dir.filePath(QStringLiteral("messages-%1.jsonl").arg(m_run));
}

bool FakeVtsProcess::start(quint16 port, QStringList args) {
    kill();
    ++m_run; // every run logs to a file of its own
    // Output left over from the last run would otherwise be taken for the new run's first line.
    m_stdout.clear();
    if (!args.contains(QStringLiteral("--model-file")))
        args << QStringLiteral("--model-file") << fixtureModels();
    // --quit-on-eof: if this test process dies, the closed stdin pipe ends the simulator too.
    args << QStringLiteral("--port") << QString::number(port) << QStringLiteral("--log")
         << logPath() << QStringLiteral("--quit-on-eof");
    m_process.start(fakeVtsPath(), args);
    if (!m_process.waitForStarted(5000))
        return false;
    const auto first = readLine(10000);
    if (!first || !first->startsWith(QLatin1String("listening ")))
        return false;
    // "listening " is 10 characters long, so "listening 50123" gives 50123; anything that is not a
    // number gives 0 and counts as a failed start.
    m_port = quint16(first->mid(10).toUInt());
    return m_port != 0;
}

void FakeVtsProcess::kill() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    // start() reuses this QProcess, which cannot be started again before the old process has
    // ended.
    m_process.waitForFinished(5000);
}

bool FakeVtsProcess::running() const { return m_process.state() == QProcess::Running; }

std::optional<QString> FakeVtsProcess::readLine(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        m_stdout += m_process.readAllStandardOutput();
        if (const qsizetype end = m_stdout.indexOf('\n'); end >= 0) {
            const QString line = QString::fromUtf8(m_stdout.left(end)).trimmed();
            m_stdout.remove(0, end + 1);
            return line;
        }
        // Checked after reading, so a complete line already in the buffer is still returned once
        // the process has ended.
        if (deadline.hasExpired() || m_process.state() != QProcess::Running)
            return std::nullopt;
        m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    }
}

QString FakeVtsProcess::command(const QString &line) {
    m_process.write((line + QLatin1Char('\n')).toUtf8());
    // A missing answer becomes a text that never equals "ok", so the comparison in the test fails
    // and shows it.
    return readLine(5000).value_or(QStringLiteral("<no answer>"));
}

QList<Json> FakeVtsProcess::logLines() const {
    QList<Json> lines;
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    // Lines that do not parse are skipped, such as a last one still being written.
    while (!file.atEnd())
        if (auto j = parseJson(file.readLine()))
            lines << *j;
    return lines;
}

QList<Json> FakeVtsProcess::received(const QString &messageType) const {
    QList<Json> out;
    for (const auto &line : logLines()) {
        if (stringMember(line, "dir") != "in")
            continue;
        const Json *message = member(line, "message");
        if (message &&
            (messageType.isEmpty() || stringMember(*message, "messageType") == toStd(messageType)))
            out << *message;
    }
    return out;
}

RawPeer::RawPeer() {
    QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
        // Text that is not JSON is kept as a JSON string, so sendRaw() still counts it as a
        // message.
        messages << parseJson(text).value_or(Json(toStd(text)));
    });
}

bool RawPeer::open(const QString &url) {
    m_socket.open(QUrl(url));
    // A refused connection returns to the unconnected state, which ends the wait before the 5 s
    // are up.
    const bool settled = QTest::qWaitFor(
        [&] {
            return m_socket.state() == QAbstractSocket::ConnectedState ||
                   m_socket.state() == QAbstractSocket::UnconnectedState;
        },
        5000);
    return settled && isOpen();
}

void RawPeer::close() { m_socket.close(); }

bool RawPeer::isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

QString RawPeer::post(const QString &messageType, Json data) {
    const QString id = makeUuid4();
    const Json envelope = {{"apiName", "VTubeStudioPublicAPI"},
                           {"apiVersion", "1.0"},
                           {"requestID", toStd(id)},
                           {"messageType", toStd(messageType)},
                           {"data", std::move(data)}};
    m_socket.sendTextMessage(dumpQt(envelope));
    return id;
}

Json RawPeer::waitFor(const QString &requestID, int timeoutMs) {
    Json found;
    const auto take = [&] {
        // Searches from the start of the list and removes nothing, so an answer that came before
        // this call is found too.
        for (const auto &m : std::as_const(messages))
            if (stringMember(m, "requestID") == toStd(requestID)) {
                found = m;
                return true;
            }
        return false;
    };
    return QTest::qWaitFor(take, timeoutMs) ? found : Json();
}

Json RawPeer::request(const QString &messageType, Json data, int timeoutMs) {
    return waitFor(post(messageType, std::move(data)), timeoutMs);
}

Json RawPeer::sendRaw(const QString &text, int timeoutMs) {
    const qsizetype before = messages.size();
    m_socket.sendTextMessage(text);
    if (!QTest::qWaitFor([&] { return messages.size() > before; }, timeoutMs))
        return Json();
    // Takes whatever comes first, without comparing ids, so no other answer may be outstanding.
    return messages.at(before);
}

QString RawPeer::authenticate(const QString &pluginName, const QString &developer) {
    const Json grant = request(QStringLiteral("AuthenticationTokenRequest"),
                               {{"pluginName", toStd(pluginName)},
                                {"pluginDeveloper", toStd(developer)},
                                {"pluginIcon", nullptr}});
    const Json *data = member(grant, "data");
    // Without a grant the token is empty; callers test for that.
    const QString token =
        toQt(data ? stringMember(*data, "authenticationToken").value_or("") : std::string());
    request(QStringLiteral("AuthenticationRequest"), {{"pluginName", toStd(pluginName)},
                                                      {"pluginDeveloper", toStd(developer)},
                                                      {"authenticationToken", toStd(token)}});
    return token;
}

} // namespace kumopad::testing
