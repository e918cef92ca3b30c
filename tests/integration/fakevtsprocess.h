#pragma once

// Helpers for tests against the real simulator over loopback sockets: the simulator as a child
// process, and a bare WebSocket peer that speaks the API envelope without any client logic.

#include "base/json.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QWebSocket>

#include <optional>

namespace kumopad::testing {

class FakeVtsProcess {
public:
    FakeVtsProcess();
    ~FakeVtsProcess();
    FakeVtsProcess(const FakeVtsProcess &) = delete;
    FakeVtsProcess &operator=(const FakeVtsProcess &) = delete;

    // Starts the simulator with our test models (tests/fixtures/vts/models.json unless the
    // arguments name another --model-file) and waits for its "listening <port>" line.
    // port 0 lets it pick a free one.
    bool start(quint16 port = 0, QStringList args = {});
    // Kills it (no clean shutdown: like VTube Studio crashing or being closed).
    void kill();
    bool running() const;

    quint16 port() const { return m_port; }
    QString logPath() const;
    // Sends one control command on stdin and returns its answer line.
    QString command(const QString &line);
    // Closes stdin, as a parent that died would.
    void closeInput() { m_process.closeWriteChannel(); }

    // Every log line, and the messages received with the given messageType (all when empty).
    QList<Json> logLines() const;
    QList<Json> received(const QString &messageType = {}) const;

    static QString fixtureModels();
    static QString sampleModels(); // the demo data shipped with the simulator
    static Json readModels(const QString &path);

private:
    std::optional<QString> readLine(int timeoutMs);

    QProcess m_process;
    QTemporaryDir m_dir;
    QByteArray m_stdout;
    quint16 m_port = 0;
    int m_run = 0;
};

// A plain WebSocket client for checking the simulator's answers one by one.
class RawPeer {
public:
    RawPeer();
    bool open(const QString &url);
    void close();
    bool isOpen() const;

    // Sends an envelope and waits for the answer with the same requestID (null when none came).
    Json request(const QString &messageType, Json data = Json::object(), int timeoutMs = 5000);
    // Sends text as it is; returns the next message that arrives (null when none came).
    Json sendRaw(const QString &text, int timeoutMs = 5000);
    // Sends without waiting; the answer can be fetched later with waitFor.
    QString post(const QString &messageType, Json data = Json::object());
    Json waitFor(const QString &requestID, int timeoutMs = 5000);

    // Gets a token (token policy allow) and authenticates with it; returns the token.
    QString authenticate(const QString &pluginName = QStringLiteral("Raw Peer"),
                         const QString &developer = QStringLiteral("Kumopad Tests"));

    QList<Json> messages; // everything received, in order

private:
    QWebSocket m_socket;
};

} // namespace kumopad::testing
