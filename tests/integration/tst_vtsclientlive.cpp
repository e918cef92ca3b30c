// VtsClient against the simulator over real loopback sockets, in real time: authentication,
// restarts, the model watch and a hotkey round trip. The waits are generous; they bound how long
// a step may take, they do not measure it.

#include "fakevtsprocess.h"
#include "testmain.h"

#include "base/clock.h"
#include "vts/vtsclient.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace kumopad;
using namespace kumopad::testing;

namespace {

// The simulator starts with this model loaded; kBeta is the one the tests switch to.
const QString kAlpha = QStringLiteral("aaaa0000aaaa0000aaaa0000aaaa0001");
const QString kBeta = QStringLiteral("bbbb0000bbbb0000bbbb0000bbbb0002");

constexpr int kConnectMs = 10000;
constexpr int kReconnectMs = 5000 + kConnectMs; // one reconnect delay, then a connection
constexpr int kWatchMs = 2500 + 2500;           // one watch period and a margin

struct Event {
    QString name;
    Json payload;
};

// What a session reported; shared with the receivers so late reports never dangle.
struct Recorder {
    // One list for all signals keeps their order across kinds. A test notes events.size() as a
    // mark and later passes it as `from` to see only what came after.
    QList<Event> events;

    // Records every signal of `session` as (signal name, payload as JSON).
    static void listen(VtsClient &session, const std::shared_ptr<Recorder> &rec) {
        // Turns an unset value into JSON null, which keeps a dropped token apart from an empty
        // one.
        const auto nullable = [](const std::optional<QString> &s) {
            return s ? Json(toStd(*s)) : Json(nullptr);
        };
        QObject::connect(&session, &VtsClient::statusChanged, [rec](SessionStatus s) {
            rec->events << Event{"statusChanged", toStd(sessionStatusName(s))};
        });
        // `nullable` is captured by copy, as the receivers run long after listen() has returned.
        QObject::connect(&session, &VtsClient::tokenChanged,
                         [rec, nullable](const std::optional<QString> &t) {
                             rec->events << Event{"tokenChanged", nullable(t)};
                         });
        QObject::connect(
            &session, &VtsClient::modelChanged,
            [rec, nullable](const std::optional<QString> &id, const std::optional<QString> &name) {
                rec->events << Event{
                    "modelChanged", Json{{"modelId", nullable(id)}, {"modelName", nullable(name)}}};
            });
        QObject::connect(&session, &VtsClient::hotkeysLoaded, [rec](const QList<VtsHotkey> &list) {
            // Made an array at once, so an empty hotkey list is recorded as [] and not as null.
            Json out = Json::array();
            for (const auto &h : list)
                out.push_back(Json{{"name", toStd(h.name)},
                                   {"type", toStd(h.type)},
                                   {"file", toStd(h.file)},
                                   {"hotkeyID", toStd(h.hotkeyID)}});
            rec->events << Event{"hotkeysLoaded", out};
        });
    }

    // `from` is an index into all events, not into the statuses. With status, token, status
    // recorded, statuses(1) skips the first and returns only the last. A mark equal to
    // events.size() gives an empty list.
    QStringList statuses(qsizetype from = 0) const {
        QStringList out;
        for (qsizetype i = from; i < events.size(); ++i)
            if (events[i].name == QLatin1String("statusChanged"))
                out << toQt(events[i].payload.get<std::string>());
        return out;
    }
    // Counts `from` in the same way as statuses(), so one mark serves both.
    QList<Json> payloads(const QString &name, qsizetype from = 0) const {
        QList<Json> out;
        for (qsizetype i = from; i < events.size(); ++i)
            if (events[i].name == name)
                out << events[i].payload;
        return out;
    }
};

// QCoro::waitFor wants a default-constructible result; Result has none.
template <typename T> T resultOf(QCoro::Task<T> task) {
    std::optional<T> result;
    // The captures live in the lambda object and not in the coroutine, so `run` and `result` must
    // outlast it. They do, as waitFor returns only when the task has finished. The wrapper itself
    // yields nothing, so waitFor has no value to construct.
    auto run = [&]() -> QCoro::Task<> { result.emplace(co_await std::move(task)); };
    QCoro::waitFor(run());
    return std::move(*result);
}

// A message without "data" gives a null value here, and the copy stays valid when the message was
// a temporary.
Json dataOf(const Json &message) {
    const Json *d = member(message, "data");
    return d ? *d : Json();
}

} // namespace

// One object serves all tests and rows, so what they share is put back by cleanup(): no client, no
// running simulator, no token file. A test starts m_vts first, then the client, and reads the
// outcome from the recorder on one side and from received() on the other.
class VtsClientLiveTest : public QObject {
    Q_OBJECT
    SystemClock m_clock;
    FakeVtsProcess m_vts;
    std::shared_ptr<VtsClient> m_client;
    std::shared_ptr<Recorder> m_recorder;
    QTemporaryDir m_dir;

    // The simulator has to be running already, since its port is read here. Every call makes a new
    // recorder, so no events of an earlier client are seen.
    void startClient(std::optional<QString> token = std::nullopt) {
        m_recorder = std::make_shared<Recorder>();
        m_client = VtsClient::create(m_vts.port(), std::move(token), m_clock, webSocketFactory());
        // Connected before connect() is called, otherwise the first "connecting" could be missed
        // and the exact status lists would not match.
        Recorder::listen(*m_client, m_recorder);
        m_client->connect();
    }
    bool connected() const { return m_client && m_client->status() == SessionStatus::Connected; }
    QString tokenFile() const { return m_dir.filePath(QStringLiteral("tokens.json")); }

private Q_SLOTS:
    // Qt Test runs this after every row, failed ones included. The client is disconnected before
    // the simulator is killed, so that it does not take the loss for a reason to reconnect.
    // m_client can be null, as one test uses a client of its own. Removing the file keeps tokens
    // issued in one row out of the next.
    void cleanup() {
        if (m_client)
            m_client->disconnect();
        m_client.reset();
        m_vts.kill();
        QFile::remove(tokenFile());
    }

    void authenticates_data() {
        QTest::addColumn<QString>("storedToken"); // empty: first run, no token yet
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<int>("tokenRequests");
        // Without a token the session passes through "awaitingAuth" and asks once; with an
        // accepted one it goes straight to "connected" and asks for none.
        QTest::newRow("first run asks for a token")
            << QString() << QStringList{"connecting", "awaitingAuth", "connected"} << 1;
        QTest::newRow("stored token is accepted")
            << "stored-token-1" << QStringList{"connecting", "connected"} << 0;
    }
    void authenticates() {
        QFETCH(QString, storedToken);
        QFETCH(QStringList, statuses);
        QFETCH(int, tokenRequests);
        // The simulator knows this token in both rows, so the rows differ only in what the client
        // brings. The file is closed before the start, so its content is on disk when the
        // simulator reads it.
        QFile seed(tokenFile());
        QVERIFY(seed.open(QIODevice::WriteOnly));
        seed.write(R"([{"token": "stored-token-1", "pluginName": "Kumopad",
                        "pluginDeveloper": "Tokinoya Studio"}])");
        seed.close();
        QVERIFY(m_vts.start(0, {QStringLiteral("--tokens"), tokenFile()}));

        // The empty column stands for no token at all, which the client takes as nullopt.
        startClient(storedToken.isEmpty() ? std::nullopt : std::optional(storedToken));
        QTRY_VERIFY_WITH_TIMEOUT(connected(), kConnectMs);
        // The full list is compared, so an extra or repeated status fails as well.
        QCOMPARE(m_recorder->statuses(), statuses);

        const auto tokens = m_recorder->payloads(QStringLiteral("tokenChanged"));
        QCOMPARE(tokens.size(), tokenRequests);
        // A granted token must be the one the client now holds. With a stored token nothing was
        // reported, so first() must not be called, and the client must still have the token it was
        // given.
        if (tokenRequests)
            QCOMPARE(toQt(tokens.first().get<std::string>()), m_client->authToken().value());
        else
            QCOMPARE(m_client->authToken(), std::optional(storedToken));

        const auto asked = m_vts.received(QStringLiteral("AuthenticationTokenRequest"));
        QCOMPARE(asked.size(), tokenRequests);
        for (const auto &request : asked) {
            QCOMPARE(stringMember(dataOf(request), "pluginName"),
                     std::optional<std::string>("Kumopad"));
            QCOMPARE(stringMember(dataOf(request), "pluginDeveloper"),
                     std::optional<std::string>("Tokinoya Studio"));
        }
        // One in both rows: a stored token is presented once, and so is a newly granted one.
        QCOMPARE(m_vts.received(QStringLiteral("AuthenticationRequest")).size(), 1);

        // Connected sessions read the loaded model and its hotkeys straight away.
        QTRY_VERIFY_WITH_TIMEOUT(!m_recorder->payloads(QStringLiteral("hotkeysLoaded")).isEmpty(),
                                 kConnectMs);
        // Only the hotkeys were waited for, so this relies on the model being reported no later
        // than they are.
        const Json model = m_recorder->payloads(QStringLiteral("modelChanged")).first();
        QCOMPARE(toQt(stringMember(model, "modelId").value_or("")), kAlpha);
        QCOMPARE(toQt(stringMember(model, "modelName").value_or("")), QStringLiteral("Alpha"));
        QCOMPARE(m_recorder->payloads(QStringLiteral("hotkeysLoaded")).first().size(),
                 std::size_t(5));
        QCOMPARE(m_client->vtsModelIconName(), std::optional<QString>(QStringLiteral("alpha.png")));
    }

    // The simulator goes away and comes back on the same port, remembering the tokens it issued
    // or not: the session comes back by itself either way, asking for a new token only when the
    // old one is refused.
    void survivesSimulatorRestart_data() {
        QTest::addColumn<bool>("remembersTokens");
        QTest::newRow("tokens remembered") << true;
        QTest::newRow("fresh token memory") << false;
    }
    void survivesSimulatorRestart() {
        QFETCH(bool, remembersTokens);
        // With the file, both runs of the simulator share one token memory. Without it, the second
        // run knows nothing of the tokens the first one issued.
        const QStringList args =
            remembersTokens ? QStringList{QStringLiteral("--tokens"), tokenFile()} : QStringList();
        QVERIFY(m_vts.start(0, args));
        // Read before the kill, because the client was created for this port and the second run
        // has to listen on the same one.
        const quint16 port = m_vts.port();
        startClient();
        QTRY_VERIFY_WITH_TIMEOUT(connected(), kConnectMs);
        const QString firstToken = m_client->authToken().value();

        m_vts.kill();
        // The loss must be noticed before the restart. Otherwise connected() could still be true
        // from the old connection, and the wait further down would pass without any reconnecting.
        QTRY_VERIFY_WITH_TIMEOUT(!connected(), kConnectMs);
        const qsizetype mark = m_recorder->events.size();
        QVERIFY(m_vts.start(port, args));

        // A remembered token needs one delay and one connection, 15000 ms at most. A refused one
        // may cost a second round, so that row gets 30000 ms.
        QTRY_VERIFY_WITH_TIMEOUT(connected(), remembersTokens ? kReconnectMs : 2 * kReconnectMs);
        QVERIFY(m_recorder->statuses(mark).endsWith(QStringLiteral("connected")));
        const auto tokens = m_recorder->payloads(QStringLiteral("tokenChanged"), mark);
        // Covers the current run only: the token request of the first run is not in it, which is
        // why none is expected when the token is remembered and one when it is not.
        const auto asked = m_vts.received(QStringLiteral("AuthenticationTokenRequest"));
        if (remembersTokens) {
            QVERIFY(tokens.isEmpty());
            QVERIFY(asked.isEmpty());
            QCOMPARE(m_client->authToken(), std::optional(firstToken));
        } else {
            // Refused: dropped (reported as null), then a new one asked for and granted.
            QCOMPARE(tokens.size(), 2);
            QVERIFY(tokens.at(0).is_null());
            QCOMPARE(toQt(tokens.at(1).get<std::string>()), m_client->authToken().value());
            QVERIFY(m_client->authToken() != std::optional(firstToken));
            QCOMPARE(asked.size(), 1);
            // Not compared as a full list, since the number of failed attempts depends on how
            // quickly the simulator is back.
            QVERIFY(m_recorder->statuses(mark).contains(QStringLiteral("awaitingAuth")));
        }
    }

    void seesModelChangeWithinOneWatchPeriod_data() {
        QTest::addColumn<bool>("loadedAtStart");
        QTest::newRow("another model replaces the loaded one") << true;
        QTest::newRow("a model loads where none was") << false;
    }
    void seesModelChangeWithinOneWatchPeriod() {
        QFETCH(bool, loadedAtStart);
        QVERIFY(m_vts.start());
        // Done before the client connects, so the client never sees the model that was loaded at
        // the start.
        if (!loadedAtStart)
            QCOMPARE(m_vts.command(QStringLiteral("unload")), QStringLiteral("ok"));
        startClient();
        QTRY_VERIFY_WITH_TIMEOUT(connected(), kConnectMs);
        // Answers come in order, so after this one the model read at authentication is in.
        QVERIFY(resultOf(m_client->request<vtsapi::APIState>({})).ok());
        // With a model loaded, its hotkeys have to be in before the mark is taken, or they would
        // be counted as the new model's. Without one, the session reports no modelChanged at all,
        // not even an empty one.
        if (loadedAtStart)
            QTRY_VERIFY_WITH_TIMEOUT(
                !m_recorder->payloads(QStringLiteral("hotkeysLoaded")).isEmpty(), kConnectMs);
        else
            QVERIFY(m_recorder->payloads(QStringLiteral("modelChanged")).isEmpty());
        // What is recorded from here on is caused by the load below.
        const qsizetype mark = m_recorder->events.size();

        QCOMPARE(m_vts.command("load " + kBeta), QStringLiteral("ok"));
        QTRY_VERIFY_WITH_TIMEOUT(
            !m_recorder->payloads(QStringLiteral("hotkeysLoaded"), mark).isEmpty(), kWatchMs);
        const auto changes = m_recorder->payloads(QStringLiteral("modelChanged"), mark);
        // One report for one change: the watch tells when the model differs, not each time it
        // reads it.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(toQt(stringMember(changes.first(), "modelId").value_or("")), kBeta);
        const Json hotkeys = m_recorder->payloads(QStringLiteral("hotkeysLoaded"), mark).first();
        QCOMPARE(hotkeys.size(), std::size_t(1));
        QCOMPARE(stringMember(hotkeys.at(0), "hotkeyID"),
                 std::optional<std::string>("hk-beta-jump"));
        QCOMPARE(m_client->vtsModelName(),
                 std::optional<QString>(QStringLiteral("Beta.vtube.json")));
        QCOMPARE(m_client->vtsModelIconName(), std::optional<QString>()); // empty reads as none
    }

    // The last column is the state of the Smile expression afterwards. Only the toggle turns it
    // on; the animation and the refused id must leave it off.
    void hotkeyTriggerRoundTrip_data() {
        QTest::addColumn<QString>("hotkeyId");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("smileAfter");
        QTest::newRow("toggle expression") << "hk-smile" << true << true;
        QTest::newRow("animation") << "hk-wave" << true << false;
        QTest::newRow("unknown id") << "hk-nope" << false << false;
    }
    void hotkeyTriggerRoundTrip() {
        QFETCH(QString, hotkeyId);
        QFETCH(bool, accepted);
        QFETCH(bool, smileAfter);
        QVERIFY(m_vts.start());
        startClient();
        QTRY_VERIFY_WITH_TIMEOUT(connected(), kConnectMs);

        // Waits for the answer while the event loop runs, so the requests checked below have
        // already reached the simulator.
        const VtsStatus status = resultOf(m_client->triggerHotkey(hotkeyId));
        QCOMPARE(status.ok(), accepted);
        if (!accepted) {
            // The message has to name the refused id, so that a user can tell which hotkey failed.
            // The text is printed if the check does not hold.
            QVERIFY2(status.error().message.startsWith(QLatin1String("VTS API error: ")) &&
                         status.error().message.contains(hotkeyId),
                     qPrintable(status.error().message));
            QVERIFY(status.error().errorId > 0); // an answer, not a transport failure
        }
        const auto sent = m_vts.received(QStringLiteral("HotkeyTriggerRequest"));
        QCOMPARE(sent.size(), 1);
        // Compared as dumped text, so the request must carry the hotkeyID and no other field.
        QCOMPARE(dumpQt(dataOf(sent.first())), dumpQt({{"hotkeyID", toStd(hotkeyId)}}));

        const auto state = resultOf(m_client->request<vtsapi::ExpressionState>({}));
        QVERIFY(state.ok());
        // Stays unset when the expression is not listed, and then equals neither true nor false,
        // so the check fails in every row.
        std::optional<bool> smileOn;
        for (const auto &e : state->expressions)
            if (e.file == QLatin1String("Smile.exp3.json"))
                smileOn = e.active;
        QCOMPARE(smileOn, std::optional<bool>(smileAfter));
    }

    // Deny clicked in the simulator: the session says so; Reload asks again.
    void denialIsShownAndReloadAsksAgain() {
        QVERIFY(m_vts.start(0, {QStringLiteral("--token-policy"), QStringLiteral("deny")}));
        startClient();
        QTRY_COMPARE_WITH_TIMEOUT(m_client->status(), SessionStatus::Denied, kConnectMs);
        QCOMPARE(m_recorder->statuses(), QStringList({"connecting", "awaitingAuth", "denied"}));
        QCOMPARE(m_vts.received(QStringLiteral("AuthenticationTokenRequest")).size(), 1);
        // The policy changes before the reconnect; the other way round, the second prompt could be
        // denied like the first.
        QCOMPARE(m_vts.command(QStringLiteral("policy allow")), QStringLiteral("ok"));
        m_client->reconnect();
        QTRY_VERIFY_WITH_TIMEOUT(connected(), kConnectMs);
        // The simulator was not restarted, so its count runs on: one denied request and one
        // granted.
        QCOMPARE(m_vts.received(QStringLiteral("AuthenticationTokenRequest")).size(), 2);
    }

    // Access revoked in the simulator while connected: the model watch's next request is refused,
    // the session leaves "connected", and one new prompt brings it back.
    void revokedAccessIsNoticedAndAskedOnce() {
        QVERIFY(m_vts.start());
        startClient();
        QTRY_VERIFY_WITH_TIMEOUT(connected(), kConnectMs);
        const std::optional<QString> first = m_client->authToken();
        const qsizetype from = m_recorder->events.size();
        QCOMPARE(m_vts.command(QStringLiteral("revoke")), QStringLiteral("ok"));
        // Both conditions are needed: right after the revoke the session is still connected, so
        // connected() alone would pass at once. The limit is one watch period with its margin plus
        // one reconnect, 5000 + 15000 = 20000 ms.
        QTRY_VERIFY_WITH_TIMEOUT(!m_recorder->statuses(from).isEmpty() && connected(),
                                 kWatchMs + kReconnectMs);
        // Two rounds: the first ends in "error" without a prompt, the second gets as far as
        // "awaitingAuth" and is granted a new token.
        QCOMPARE(m_recorder->statuses(from),
                 QStringList({"connecting", "error", "connecting", "awaitingAuth", "connected"}));
        // The first is from the initial connection, so exactly one more was asked for after the
        // revoke.
        QCOMPARE(m_vts.received(QStringLiteral("AuthenticationTokenRequest")).size(), 2);
        QVERIFY(m_client->authToken() && m_client->authToken() != first);
    }

    // Something on the port accepts the TCP connection and never answers the WebSocket handshake.
    // Real sockets, virtual time for the session's timers.
    void silentListenerTimesOutAndIsTriedAgain() {
        // Listening without a port number takes any free one, which is read with serverPort()
        // below.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress(QHostAddress::LocalHost)));
        QList<QTcpSocket *> accepted; // held open, never read from or written to
        // One signal can stand for several waiting connections, so they are taken until none is
        // left. The sockets are children of the server and are deleted with it.
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            while (QTcpSocket *s = server.nextPendingConnection())
                accepted << s;
        });
        // Time moves for the session only through advance(). It is declared before the client,
        // which uses it until it is destroyed.
        ManualClock clock;
        // A client of its own, because startClient() ties m_client to the real clock. The token is
        // never presented, as the handshake does not complete.
        auto client = VtsClient::create(server.serverPort(), QStringLiteral("tok"), clock,
                                        webSocketFactory());
        QStringList statuses;
        QObject::connect(client.get(), &VtsClient::statusChanged,
                         [&statuses](SessionStatus s) { statuses << sessionStatusName(s); });
        client->connect();
        // The TCP connection is real and needs real time, so it is waited for before the virtual
        // clock moves.
        QTRY_COMPARE_WITH_TIMEOUT(accepted.size(), 1, kConnectMs);
        QCOMPARE(statuses, QStringList{"connecting"});

        // The connection attempt runs out within these 10000 virtual ms. The status is compared
        // directly afterwards, as it changes during advance().
        clock.advance(10000);
        QCOMPARE(statuses, QStringList({"connecting", "error"}));
        QTRY_VERIFY_WITH_TIMEOUT(accepted.first()->state() == QAbstractSocket::UnconnectedState,
                                 kConnectMs); // the attempt's connection is given up
        // The reconnect delay passes at once in virtual time, but the second connection again
        // arrives in real time and is waited for.
        clock.advance(5000);
        QTRY_COMPARE_WITH_TIMEOUT(accepted.size(), 2, kConnectMs);
        QCOMPARE(statuses, QStringList({"connecting", "error", "connecting"}));

        client->disconnect();
        // Longer than both the 10000 ms limit and the 5000 ms delay, so a timer left over from the
        // session would come due now.
        clock.advance(13000);
        client.reset();
        // Runs what is still due after the client is gone: a leftover callback that reached into
        // it would show up here.
        clock.runDue();
    }

    // The reset and motion requests as the client builds them are all accepted.
    void resetRequestsAreAccepted() {
        QVERIFY(m_vts.start());
        startClient();
        QTRY_VERIFY_WITH_TIMEOUT(connected(), kConnectMs);
        // Switched on first, so that the deactivation further down has something to turn off.
        QVERIFY(
            resultOf(m_client->setExpressionActive(QStringLiteral("Smile.exp3.json"), true)).ok());
        QVERIFY(resultOf(m_client->resetColorTint()).ok());
        QVERIFY(resultOf(m_client->resetPostProcessing()).ok());
        QVERIFY(resultOf(m_client->unloadAllItems()).ok());
        QVERIFY(resultOf(m_client->injectParameterData({{QStringLiteral("FaceAngleX"), 4.5},
                                                        {QStringLiteral("EyeOpenLeft"), 1}}))
                    .ok());
        // This task returns no result to check, so its effect is read back from the simulator
        // afterwards.
        QCoro::waitFor(m_client->deactivateAllExpressions());
        const auto state = resultOf(m_client->request<vtsapi::ExpressionState>({}));
        QVERIFY(state.ok());
        // With an empty list the loop below would check nothing and still pass.
        QVERIFY(!state->expressions.isEmpty());
        for (const auto &e : state->expressions)
            QVERIFY2(!e.active, qPrintable(e.file));
        // The one above, then one per expression of the model (Smile and Tears).
        QCOMPARE(m_vts.received(QStringLiteral("ExpressionActivationRequest")).size(), 3);
    }
};

KUMOPAD_TEST(VtsClientLiveTest)
#include "tst_vtsclientlive.moc"
