/*
 * Drives a VtsClient session against a scripted fake peer and checks what it sends, what it
 * reports and when. A test scripts the peer's answers, connects, moves the shared ManualClock and
 * compares the recorded signals and messages with exact lists. Because time is virtual, waits of
 * seconds or minutes take no real time, and a limit can be checked one millisecond before it and
 * right on it. Scripts that concern the connection have to be set before connecting, since
 * settling the clock runs through every step that is due. The tests cover authentication, the wire
 * format, reconnecting, the model with its hotkeys, and the end of a session.
 */
#include "sessionharness.h"

#include "testmain.h"

#include <QRegularExpression>
#include <QTest>

#include <stdexcept>

using namespace kumopad;
using namespace kumopad::testing;
using Reply = FakePeer::Reply;

namespace {

// A session that has authenticated with a stored token; what it did to get there is forgotten.
void connectWithToken(SessionHarness &h) {
    // Needs a harness made with a token the peer accepts. The messages and events are cleared, so
    // a test compares only what it caused itself; the peer's count of sockets goes on, so the
    // first socket still counts as one.
    h.connectAndSettle();
    QCOMPARE(h.client->status(), SessionStatus::Connected);
    h.peer.clearSent();
    h.events.clear();
}

} // namespace

// A test builds its own clock, peer and session, so nothing carries over from one to the next.
// Slots ending in `_data` supply the rows for the slot of the same name without the ending.
class VtsSessionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // -- authentication ------------------------------------------------------------------------

    void authentication_data() {
        // `statuses`, `sent` and `tokenEvents` are complete lists in order: an extra message or
        // signal fails a row as much as a missing one.
        QTest::addColumn<QString>("storedToken"); // empty: none
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<qint64>("waitMs");
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("tokenEvents"); // "null" for a null token
        QTest::addColumn<QString>("tokenAfter");

        const QString connecting = "connecting", awaiting = "awaitingAuth", connected = "connected",
                      error = "error";
        // The granted token is used on the same socket straight away, and the session is connected
        // only after authenticating with it. No hotkey list is requested, since the peer has no
        // model loaded.
        QTest::newRow("no token, user allows")
            << ""
            << "" << qint64(0) << QStringList{connecting, awaiting, connected}
            << QStringList{stateReq,     tokenReq,     authReq, subscribeReq,
                           subscribeReq, subscribeReq, modelReq}
            << QStringList{"token-granted"} << "token-granted";
        // With a stored token there is no prompt, so "awaitingAuth" does not appear, and an
        // unchanged token is not reported.
        QTest::newRow("stored token accepted")
            << "tok-stored"
            << "" << qint64(0) << QStringList{connecting, connected}
            << QStringList{stateReq, authReq, subscribeReq, subscribeReq, subscribeReq, modelReq}
            << QStringList{} << "tok-stored";
        // The answer to the state request already says that the session is authenticated, so the
        // authentication request is left out.
        QTest::newRow("session already authenticated")
            << "tok-stored"
            << "authenticated" << qint64(0) << QStringList{connecting, connected}
            << QStringList{stateReq, subscribeReq, subscribeReq, subscribeReq, modelReq}
            << QStringList{} << "tok-stored";
        // A refused token is forgotten and reported as null, and the attempt ends in an error. The
        // prompt is left to the next attempt.
        QTest::newRow("stored token refused")
            << "tok-old"
            << "refuse token" << qint64(0) << QStringList{connecting, error}
            << QStringList{stateReq, authReq} << QStringList{"null"} << "";
        // An empty token counts as a failure: it is not stored, reported or used to authenticate.
        QTest::newRow("token answer without token")
            << ""
            << "empty grant" << qint64(0) << QStringList{connecting, awaiting, error}
            << QStringList{stateReq, tokenReq} << QStringList{} << "";
        // A transient failure says nothing about the token, so it is kept.
        QTest::newRow("authentication request times out")
            << "tok-stored"
            << "auth timeout" << qint64(12000) << QStringList{connecting, error}
            << QStringList{stateReq, authReq} << QStringList{} << "tok-stored";
        QTest::newRow("state request fails")
            << "tok-stored"
            << "state error" << qint64(0) << QStringList{connecting, error} << QStringList{stateReq}
            << QStringList{} << "tok-stored";
    }

    // Checks one attempt in full. For a failed one it then lets the peer behave normally again and
    // checks the automatic retry, which shows whether the session kept its token.
    void authentication() {
        QFETCH(QString, storedToken);
        QFETCH(QString, scenario);
        QFETCH(qint64, waitMs);
        QFETCH(QStringList, statuses);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, tokenEvents);
        QFETCH(QString, tokenAfter);

        // The harness registers the stored token as valid with the peer, so the "refuse token"
        // scenario has to clear the valid tokens after this line.
        SessionHarness h(storedToken.isEmpty() ? std::nullopt : std::optional(storedToken));
        if (scenario == "authenticated")
            h.peer.sessionAuthenticated = true;
        else if (scenario == "refuse token")
            h.peer.validTokens.clear();
        else if (scenario == "empty grant")
            h.peer.on(tokenReq, Reply::with({{"authenticationToken", ""}}));
        else if (scenario == "auth timeout")
            h.peer.on(authReq, Reply::never());
        else if (scenario == "state error")
            h.peer.on(stateReq, Reply::apiError(1, QStringLiteral("Internal")));

        h.connectAndSettle();
        // Only the time-out row waits here, 12 s; for the others this advances by 0 and everything
        // has happened already.
        h.clock.advance(waitMs);
        QCOMPARE(h.statuses(), statuses);
        QCOMPARE(h.peer.sentTypes(), sent);
        QStringList tokens;
        for (const auto &t : h.payloadsOf("tokenChanged"))
            tokens << (t.is_null() ? QStringLiteral("null") : toQt(t.get<std::string>()));
        QCOMPARE(tokens, tokenEvents);
        QCOMPARE(h.client->authToken().value_or(QString()), tokenAfter);
        if (statuses.last() == "connected")
            return;

        // The next attempt comes 5 s later; without a token left it asks the user again.
        for (const QString &type : {tokenReq, authReq, stateReq})
            h.peer.clearScript(type);
        // Makes the new socket authenticate in its own right, so the retry has to pass through
        // that step.
        h.peer.sessionAuthenticated = false;
        h.clock.advance(4999);
        QCOMPARE(h.peer.socketsCreated(), 1);
        // Cleared 1 ms before the retry, so the statuses compared below are those of the second
        // attempt alone.
        h.events.clear();
        h.clock.advance(1);
        QCOMPARE(h.peer.socketsCreated(), 2);
        // The expected prompts add up over both attempts. An answer without a token gives 1 + 1 =
        // 2, a refused stored token 0 + 1 = 1, and an authentication that timed out 0 + 0 = 0,
        // since its token was kept.
        const bool asks = tokenAfter.isEmpty();
        QCOMPARE(h.statuses(), asks ? QStringList({"connecting", "awaitingAuth", "connected"})
                                    : QStringList({"connecting", "connected"}));
        QCOMPARE(h.peer.sentOf(tokenReq).size(),
                 (sent.contains(tokenReq) ? 1 : 0) + (asks ? 1 : 0));
    }

    // The prompt stays up in VTube Studio until the user clicks; the session waits as long, on
    // the same socket, and only the socket going ends the wait.
    void tokenPromptWaitsForTheUser_data() {
        // `ending` chooses what happens to the prompt after almost a minute; `statuses` covers the
        // time from connecting until just after that.
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QStringList>("statuses");
        QTest::newRow("allowed after a minute")
            << "allow" << QStringList{"connecting", "awaitingAuth", "connected"};
        QTest::newRow("socket closes while waiting")
            << "close" << QStringList{"connecting", "awaitingAuth", "disconnected"};
        QTest::newRow("socket fails while waiting")
            << "error" << QStringList{"connecting", "awaitingAuth", "error", "disconnected"};
    }

    void tokenPromptWaitsForTheUser() {
        QFETCH(QString, ending);
        QFETCH(QStringList, statuses);
        SessionHarness h;
        const qint64 userTakesMs = 60000;
        // The allowed prompt is answered after 60 s, five times the 12 s after which other
        // requests time out. For the other endings the answer does not come at all.
        h.peer.on(tokenReq, ending == "allow"
                                ? Reply::with({{"authenticationToken", "tok-late"}}, userTakesMs)
                                : Reply::never());
        // The token comes from a scripted answer, so it has to be made known to the peer as valid,
        // or the authentication that follows would be refused.
        h.peer.validTokens.insert("tok-late");
        h.connectAndSettle();
        // At 59999 ms the session is still waiting on its first socket with its one prompt. A
        // time-out or a second prompt would show in these checks.
        h.clock.advance(userTakesMs - 1);
        QCOMPARE(h.client->status(), SessionStatus::AwaitingAuth);
        QCOMPARE(h.peer.socketsCreated(), 1);
        QCOMPARE(h.peer.openSockets(), 1);
        QCOMPARE(h.peer.sentOf(tokenReq).size(), 1);
        if (ending == "close")
            h.peer.closeFromPeer();
        else if (ending == "error")
            h.peer.errorFromPeer(QStringLiteral("Remote host closed"), true);
        h.clock.advance(1);
        // Gives the close that follows a socket error time to arrive, so that "disconnected" is in
        // the list as well.
        if (ending != "allow")
            h.clock.advance(100);
        QCOMPARE(h.statuses(), statuses);
        // The prompt has no time-out of its own, so its request must be ended with the socket or
        // it would stay pending for good.
        QCOMPARE(h.client->pendingRequestCount(), std::size_t(0));
        if (ending == "allow") {
            QCOMPARE(h.client->authToken().value_or(""), QStringLiteral("tok-late"));
            return;
        }
        // A socket that went takes its prompt with it; the next one asks once more.
        h.clock.advance(4900);
        // The drop came at 59999 ms, and 1 + 100 + 4900 ms have passed since: 5001 ms, just beyond
        // the 5 s retry. The peer still leaves the prompt unanswered, so the session waits again.
        QCOMPARE(h.peer.socketsCreated(), 2);
        QCOMPARE(h.peer.sentOf(tokenReq).size(), 2);
        QCOMPARE(h.client->status(), SessionStatus::AwaitingAuth);
    }

    // Deny in VTube Studio: the session shows it and asks again only when the user reloads.
    void deniedPromptIsAskedAgainOnlyOnReload() {
        // No token is stored, so connecting leads straight to the prompt, which the peer answers
        // with an error for the denial.
        SessionHarness h;
        h.peer.on(tokenReq, Reply::apiError(50, QStringLiteral("User has denied API access")));
        h.connectAndSettle();
        QCOMPARE(h.statuses(), QStringList({"connecting", "awaitingAuth", "denied"}));
        QCOMPARE(h.payloadsOf("tokenChanged").size(), 0);
        // Two minutes without a retry, although an ordinary error is retried after 5 s. A retry
        // here would put the prompt the user has just denied back on the screen.
        h.clock.advance(120000);
        QCOMPARE(h.statuses().size(), 3);
        QCOMPARE(h.peer.sentOf(tokenReq).size(), 1);
        QCOMPARE(h.peer.socketsCreated(), 1);
        // The socket is given up after the denial and does not stay open without use.
        QCOMPARE(h.peer.openSockets(), 0);

        // With the script gone the peer grants the token, so the reload asks a second time and
        // gets through.
        h.peer.clearScript(tokenReq);
        h.client->reconnect();
        h.settle();
        QCOMPARE(h.peer.sentOf(tokenReq).size(), 2);
        QCOMPARE(h.client->status(), SessionStatus::Connected);
    }

    // A token revoked in VTube Studio while connected: its requests come back "requires
    // authentication" (errorID 8). The session leaves "connected" at the first one and
    // authenticates again on the same socket; a token that no longer works leads to one prompt.
    void revokedTokenIsNoticed_data() {
        // With the token revoked, the first "connecting" and "error" are the failed authentication
        // on the old socket; the other three statuses belong to the new socket 5 s later, where
        // the user is asked.
        QTest::addColumn<bool>("tokenStillValid");
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<int>("prompts");
        QTest::newRow("token revoked")
            << false
            << QStringList{"connecting", "error", "connecting", "awaitingAuth", "connected"} << 1;
        QTest::newRow("token still accepted")
            << true << QStringList{"connecting", "connected"} << 0;
    }

    void revokedTokenIsNoticed() {
        QFETCH(bool, tokenStillValid);
        QFETCH(QStringList, statuses);
        QFETCH(int, prompts);
        SessionHarness h(QStringLiteral("tok"));
        connectWithToken(h);
        // Clearing the valid tokens while connected is the revocation: the session learns of it
        // only from a refused request.
        if (!tokenStillValid)
            h.peer.validTokens.clear();
        h.peer.on(triggerReq,
                  Reply::apiError(8, QStringLiteral("This request requires authentication.")));
        // A burst of refused requests (the deck, the motion) starts one authentication.
        auto first = track(h.client->triggerHotkey("h1"));
        track(h.client->triggerHotkey("h2"));
        track(h.client->triggerHotkey("h3"));
        // The three requests are already sent and still end in the refusal, while later ones get
        // the peer's normal answer.
        h.peer.clearScript(triggerReq);
        h.settle();
        QCOMPARE(first->value().error(),
                 (VtsError{8, "VTS API error: This request requires authentication."}));
        // Three refusals arrive, but only the first starts an authentication, hence one state
        // request and one authentication request. Socket 0 is the first one opened, so this
        // happened on the old connection.
        QCOMPARE(h.peer.sentOf(stateReq).size(), 1);
        QCOMPARE(h.peer.sentOf(authReq).size(), 1);
        QCOMPARE(h.peer.sentOf(authReq).first().socket, 0);
        // Reaches the retry after the refused token. If the token is still accepted, nothing is
        // left to retry and the statuses stay at two.
        h.clock.advance(5000);
        QCOMPARE(h.statuses(), statuses);
        QCOMPARE(h.peer.sentOf(tokenReq).size(), prompts);
        // Another minute without a further prompt shows that the session has settled and does not
        // go round in a loop.
        h.clock.advance(60000);
        QCOMPARE(h.peer.sentOf(tokenReq).size(), prompts);
        QCOMPARE(h.client->status(), SessionStatus::Connected);
        QCOMPARE(h.peer.openSockets(), 1);
    }

    // -- the wire --------------------------------------------------------------------------------

    void envelopeAndSessionRequestData() {
        // Uses port 8123 instead of the harness's default, so the URL shows that the port given is
        // the one used.
        SessionHarness h(std::nullopt, 8123);
        // A loaded model makes the session go on to the hotkey and expression requests, which
        // would otherwise be missing from the comparison.
        h.peer.model = FakePeer::makeModel("m1", "Alpha");
        h.connectAndSettle();
        QCOMPARE(h.peer.openedUrls(), QList<QUrl>{QUrl("ws://localhost:8123")});

        // Compared as text, so the order of the members matters as well as their values. A request
        // type that is not in this map would be compared with an empty string and fail.
        const QMap<QString, QString> expectedData = {
            {stateReq, "{}"},
            {tokenReq,
             R"({"pluginName":"Kumopad","pluginDeveloper":"Tokinoya Studio","pluginIcon":null})"},
            {authReq, R"({"pluginName":"Kumopad","pluginDeveloper":"Tokinoya Studio",)"
                      R"("authenticationToken":"token-granted"})"},
            {modelReq, "{}"},
            {hotkeysReq, R"({"modelID":"m1"})"},
            {expressionsReq, R"({"details":true,"expressionFile":""})"},
        };
        QCOMPARE(h.peer.sentTypes(),
                 QStringList({stateReq, tokenReq, authReq, subscribeReq, subscribeReq, subscribeReq,
                              modelReq, hotkeysReq, expressionsReq}));
        // Subscriptions are checked apart from the map because the three have the same type but
        // different data.
        QStringList subscriptions;
        for (const auto &s : h.peer.sentOf(subscribeReq))
            subscriptions << dumpQt(s.data());
        QCOMPARE(
            subscriptions,
            QStringList({R"({"eventName":"ModelLoadedEvent","subscribe":true,"config":{}})",
                         R"({"eventName":"HotkeyTriggeredEvent","subscribe":true,"config":{}})",
                         R"({"eventName":"ModelConfigChangedEvent","subscribe":true,)"
                         R"("config":{}})"}));
        // The "4" opening the third group is the version of a random UUID, and the fourth group
        // must begin with 8, 9, a or b, its variant.
        const QRegularExpression uuid4(
            "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
        QSet<QString> ids;
        for (const auto &s : h.peer.sent()) {
            QStringList keys;
            for (const auto &[k, v] : s.message.items())
                keys << toQt(k);
            // Exactly these five members in this order; an additional one would fail too.
            QCOMPARE(keys,
                     QStringList({"apiName", "apiVersion", "requestID", "messageType", "data"}));
            QCOMPARE(dumpQt(s.message["apiName"]), R"("VTubeStudioPublicAPI")");
            QCOMPARE(dumpQt(s.message["apiVersion"]), R"("1.0")");
            const QString id = toQt(s.message["requestID"].get<std::string>());
            QVERIFY2(uuid4.match(id).hasMatch(), qPrintable(id));
            ids.insert(id);
            if (s.type() != subscribeReq)
                QCOMPARE(dumpQt(s.data()), expectedData.value(s.type()));
        }
        // The set drops duplicates, so equal sizes mean that no two messages had the same
        // requestID.
        QCOMPARE(ids.size(), h.peer.sent().size());
    }

    // Two requests of the same type are open at once and the later one is answered first, so
    // matching by order or by type would swap their results.
    void answersInReverseOrderReachTheirOwnRequests() {
        SessionHarness h(QStringLiteral("tok"));
        connectWithToken(h);
        // Each answer names the model it was asked for in its one hotkey.
        h.peer.on(hotkeysReq, [](const Json &req) {
            // The answer depends on the request: "first" is answered after 200 ms, "second" after
            // 100 ms.
            const std::string id = req["data"]["modelID"];
            return Reply::with({{"availableHotkeys", Json::array({{{"hotkeyID", id}}})}},
                               id == "first" ? 200 : 100);
        });
        // The connected session has timers of its own, so the count is compared with this value
        // and not with zero.
        const auto timersBefore = h.clock.pendingTimers();
        using Hotkeys = vtsapi::HotkeysInCurrentModel;
        auto first = track(h.client->request<Hotkeys>({QStringLiteral("first")}));
        auto second = track(h.client->request<Hotkeys>({QStringLiteral("second")}));
        h.clock.advance(100);
        QVERIFY(!first->has_value());
        QVERIFY(second->has_value());
        h.clock.advance(100);
        QVERIFY(first->has_value());
        // value(0) gives an empty hotkey if the list is empty, so a missing entry fails the
        // comparison and does not read past the end.
        QCOMPARE(first->value()->availableHotkeys.value(0).hotkeyID, QStringLiteral("first"));
        QCOMPARE(second->value()->availableHotkeys.value(0).hotkeyID, QStringLiteral("second"));
        QCOMPARE(h.client->pendingRequestCount(), std::size_t(0));
        QCOMPARE(h.clock.pendingTimers(),
                 timersBefore); // answered requests leave no time-out armed
    }

    void failureTexts_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message"); // "-": member absent
        QTest::addColumn<qint64>("failsAtMs");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("errorId"); // the APIError's errorID; -1 without an answer
        const int apiError = int(Reply::Kind::ApiError), never = int(Reply::Kind::Never),
                  garbage = int(Reply::Kind::Garbage);
        // If the peer gives no text, whether absent or empty, the request type takes its place, so
        // the message still says what failed. The errorID is passed on in both cases.
        QTest::newRow("APIError without message")
            << apiError << "-" << qint64(0) << "VTS API error: HotkeyTriggerRequest" << 202;
        QTest::newRow("APIError with empty message")
            << apiError << "" << qint64(0) << "VTS API error: HotkeyTriggerRequest" << 202;
        QTest::newRow("APIError with message") << apiError << "HotkeyQueueFull" << qint64(0)
                                               << "VTS API error: HotkeyQueueFull" << 202;
        QTest::newRow("no answer")
            << never << "" << qint64(12000) << "VTS request timeout: HotkeyTriggerRequest" << -1;
        // An answer that cannot be parsed has no readable requestID and so matches no request. It
        // is dropped, and the caller hears of the failure only through the time-out, as with no
        // answer.
        QTest::newRow("unparsable answer")
            << garbage << "" << qint64(12000) << "VTS request timeout: HotkeyTriggerRequest" << -1;
    }

    void failureTexts() {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(qint64, failsAtMs);
        QFETCH(QString, error);
        QFETCH(int, errorId);
        SessionHarness h(QStringLiteral("tok"));
        connectWithToken(h);
        // Built by hand because the kind comes from the row, and because "-" has to leave the
        // message unset, which is another case than an empty text.
        Reply reply;
        reply.kind = Reply::Kind(kind);
        reply.errorID = 202;
        if (message != "-")
            reply.message = message;
        h.peer.on(triggerReq, reply);

        auto result = track(h.client->triggerHotkey("hk"));
        // For the time-out rows: at 11999 ms there is no result yet, and the 1 ms below completes
        // it.
        if (failsAtMs > 0) {
            h.clock.advance(failsAtMs - 1);
            QVERIFY(!result->has_value());
        }
        h.clock.advance(failsAtMs > 0 ? 1 : 0);
        QVERIFY(result->has_value());
        QVERIFY(!result->value().ok());
        QCOMPARE(result->value().error(), (VtsError{errorId, error}));
        QCOMPARE(h.client->pendingRequestCount(), std::size_t(0));
        QCOMPARE(h.client->status(), SessionStatus::Connected); // local to the request
    }

    void sendWithoutOpenSocketFailsAtOnce_data() {
        // In each of these states there is no open socket, for a different reason: not yet made,
        // still in its handshake, lost, or given up.
        QTest::addColumn<QString>("state");
        QTest::newRow("never connected") << "new";
        QTest::newRow("still opening") << "hang";
        QTest::newRow("closed by the peer") << "closed";
        QTest::newRow("after disconnect") << "disconnected";
    }

    void sendWithoutOpenSocketFailsAtOnce() {
        QFETCH(QString, state);
        SessionHarness h(QStringLiteral("tok"));
        // The peer takes the connection but does not complete it, so a socket exists that cannot
        // send yet.
        if (state == "hang") {
            h.peer.setOpenMode(FakePeer::OpenMode::Hang);
            h.connectAndSettle();
        } else if (state != "new") {
            connectWithToken(h);
            if (state == "closed") {
                h.peer.closeFromPeer();
                h.settle();
            } else {
                h.client->disconnect();
            }
        }
        // Some states have a timer running, such as the retry after a lost connection, so the
        // number before the request is the measure.
        const auto timersBefore = h.clock.pendingTimers();
        const int sentBefore = h.peer.sent().size();
        auto result = track(h.client->request<vtsapi::HotkeyTrigger>({QStringLiteral("hk")}));
        // No clock is run between the request and this check: the failure is there at once and
        // does not wait for the time-out.
        QVERIFY(result->has_value());
        QCOMPARE(result->value().error(), (VtsError{-1, "WebSocket not open"}));
        // The failed request leaves nothing behind: no time-out, no pending entry, no message
        // sent, and no attempt to write to a socket that is not open.
        QCOMPARE(h.clock.pendingTimers(), timersBefore);
        QCOMPARE(h.client->pendingRequestCount(), std::size_t(0));
        QCOMPARE(h.peer.sent().size(), sentBefore);
        QCOMPARE(h.peer.droppedSends(), 0);
    }

    void lateAnswerIsDropped() {
        SessionHarness h(QStringLiteral("tok"));
        connectWithToken(h);
        // The answer is due at 13000 ms, 1 s after the request has given up at 12000 ms.
        h.peer.on(triggerReq, Reply::with({{"late", true}}, 13000));
        auto result = track(h.client->triggerHotkey("hk"));
        h.clock.advance(12000);
        QCOMPARE(result->value().error().message,
                 QStringLiteral("VTS request timeout: HotkeyTriggerRequest"));
        // The second request goes out at 12000 ms and is answered at 12100 ms, so it is complete
        // when the late answer to the first arrives at 13000 ms. Neither result may change through
        // it.
        h.peer.on(triggerReq, Reply::with(Json::object(), 100));
        auto next = track(h.client->triggerHotkey("hk2"));
        h.clock.advance(1000); // the late answer arrives in between and matches nothing
        QVERIFY(next->has_value() && next->value().ok());
        QCOMPARE(result->value().error().message,
                 QStringLiteral("VTS request timeout: HotkeyTriggerRequest"));
        QCOMPARE(h.client->pendingRequestCount(), std::size_t(0));
        // The late answer sets off no signal either: the session neither changes its status nor
        // reports a model.
        QVERIFY(h.events.isEmpty());
    }

    void strayFramesAreDropped_data() {
        // Frames that cannot be read, and readable ones that answer no pending request. None of
        // them may complete a request or end the connection.
        QTest::addColumn<QString>("frame");
        QTest::newRow("not JSON") << "{\"requestID\": ";
        QTest::newRow("not an object") << "[1, 2, 3]";
        QTest::newRow("empty") << "";
        QTest::newRow("unknown requestID")
            << R"({"apiName":"VTubeStudioPublicAPI","apiVersion":"1.0","timestamp":1,)"
               R"("requestID":"00000000-0000-4000-8000-000000000000","messageType":"APIError",)"
               R"("data":{"errorID":1}})";
        QTest::newRow("event without requestID")
            << R"({"apiName":"VTubeStudioPublicAPI","messageType":"ModelLoadedEvent","data":{}})";
        QTest::newRow("requestID not a string") << R"({"requestID":42,"messageType":"X"})";
    }

    void strayFramesAreDropped() {
        QFETCH(QString, frame);
        SessionHarness h(QStringLiteral("tok"));
        connectWithToken(h);
        // The peer stays silent, so only a frame pushed by the test could complete the request.
        h.peer.on(triggerReq, Reply::never());
        auto result = track(h.client->triggerHotkey("hk"));
        h.peer.push(frame);
        h.settle();
        QVERIFY(!result->has_value());
        // The request still waits, so the frame was neither taken for its answer nor did it clear
        // the pending requests.
        QCOMPARE(h.client->pendingRequestCount(), std::size_t(1));
        QCOMPARE(h.client->status(), SessionStatus::Connected);

        // The request is still matched by its own answer afterwards.
        const Json id = h.peer.sent().last().message["requestID"];
        h.peer.push(dumpQt(Json{{"requestID", id},
                                {"messageType", "HotkeyTriggerResponse"},
                                {"data", {{"hotkeyID", "hk"}}}}));
        // The answer carries the requestID of the last message sent, which is the trigger, and
        // completes it: the stray frame has not disturbed the matching.
        h.settle();
        QVERIFY(result->has_value() && result->value().ok());
    }

    // -- reconnection ---------------------------------------------------------------------------

    void reconnectCadenceWhenNobodyListens_data() {
        // `cycle` is what one failed attempt reports; `createsSockets` is false where the attempt
        // fails before there is a socket to count.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("cycle");
        QTest::addColumn<bool>("createsSockets");
        QTest::newRow("socket cannot be created")
            << int(FakePeer::OpenMode::CannotCreate) << QStringList{"connecting", "error"} << false;
        QTest::newRow("connection refused")
            << int(FakePeer::OpenMode::Refuse) << QStringList{"connecting", "error"} << true;
        QTest::newRow("refused, then closed")
            << int(FakePeer::OpenMode::RefuseAndClose)
            << QStringList{"connecting", "error", "disconnected"} << true;
    }

    void reconnectCadenceWhenNobodyListens() {
        QFETCH(int, mode);
        QFETCH(QStringList, cycle);
        QFETCH(bool, createsSockets);
        SessionHarness h;
        h.peer.setOpenMode(FakePeer::OpenMode(mode));
        // An error and the close of the same socket 100 ms later arm one timer, from the first.
        h.connectAndSettle();
        h.clock.advance(100);
        QCOMPARE(h.statuses(), cycle);
        QStringList expected = cycle;
        for (int round = 1; round <= 4; ++round) {
            // The first error came at 0 ms and the test stands at 100 ms, so this reaches 4999 ms.
            // The retry comes at 5000 ms; a timer armed by the close would fire at 5100 ms and
            // fail the check below.
            h.clock.advance(4899);
            QCOMPARE(h.statuses(), expected);
            h.clock.advance(1);
            // Only the first two statuses of the new cycle can be there yet; a "disconnected"
            // follows 100 ms later.
            QCOMPARE(h.statuses().size(), expected.size() + 2); // connecting, error
            h.clock.advance(100);
            expected += cycle;
            QCOMPARE(h.statuses(), expected);
            // One socket from the first attempt and one more per round. A second timer from the
            // close would show as an additional socket.
            QCOMPARE(h.peer.socketsCreated(), createsSockets ? round + 1 : 0);
        }
    }

    // A port that accepts the connection but never completes the WebSocket handshake: after
    // 10 s the attempt counts as failed and the usual retry follows.
    void handshakeThatNeverCompletesTimesOut() {
        SessionHarness h(QStringLiteral("tok"));
        h.peer.setOpenMode(FakePeer::OpenMode::Hang);
        h.connectAndSettle();
        // Grows along with the session: a round adds an "error" when the handshake times out after
        // 10 s and a "connecting" 5 s later, so a round takes 15 s.
        QStringList expected{"connecting"};
        for (int round = 1; round <= 3; ++round) {
            h.clock.advance(9999);
            QCOMPARE(h.statuses(), expected);
            h.clock.advance(1);
            expected << "error";
            QCOMPARE(h.statuses(), expected);
            // At the time-out no new socket exists yet; it comes with the retry after 5 s.
            QCOMPARE(h.peer.socketsCreated(), round);
            h.clock.advance(5000);
            expected << "connecting";
            QCOMPARE(h.statuses(), expected);
            QCOMPARE(h.peer.socketsCreated(), round + 1);
        }
        // A handshake that completes in time is not cut short.
        h.peer.setOpenMode(FakePeer::OpenMode::Accept);
        // Replaces an attempt that is still hanging. The 30 s afterwards run past its handshake
        // limit and past that of the new socket, and neither may harm the open connection.
        h.client->reconnect();
        h.settle();
        h.clock.advance(30000);
        QCOMPARE(h.client->status(), SessionStatus::Connected);
        QCOMPARE(h.peer.openSockets(), 1);
    }

    void droppedConnectionReconnectsOnce_data() {
        QTest::addColumn<bool>("withError");
        QTest::addColumn<QStringList>("onDrop");
        QTest::newRow("closed by the peer") << false << QStringList{"disconnected"};
        QTest::newRow("error, then closed") << true << QStringList{"error", "disconnected"};
    }

    void droppedConnectionReconnectsOnce() {
        // Both rows expect the same single retry: an error followed by a close is one drop, not
        // two.
        QFETCH(bool, withError);
        QFETCH(QStringList, onDrop);
        SessionHarness h(QStringLiteral("tok"));
        connectWithToken(h);
        // Left unanswered, so the request is still open when the connection goes.
        h.peer.on(triggerReq, Reply::never());
        auto inFlight = track(h.client->triggerHotkey("hk"));
        if (withError)
            h.peer.errorFromPeer(QStringLiteral("Remote host closed"), true);
        else
            h.peer.closeFromPeer();
        h.clock.advance(100);
        QCOMPARE(h.statuses(), onDrop);
        // Exactly 5 s after the drop, the session has reconnected and authenticated with its
        // token.
        h.clock.advance(4900);
        QCOMPARE(h.statuses(), onDrop + QStringList({"connecting", "connected"}));
        QVERIFY(!inFlight->has_value()); // not failed by the drop, only by its own time-out
        // Counted from the sending of the request: 100 + 4900 + 6999 = 11999 ms, so it is still
        // waiting. The next millisecond is its 12 s time-out.
        h.clock.advance(6999);
        QVERIFY(!inFlight->has_value());
        h.clock.advance(1);
        QCOMPARE(inFlight->value().error().message,
                 QStringLiteral("VTS request timeout: HotkeyTriggerRequest"));
        // Time enough for a second retry timer to fire. Two sockets in total, the original and one
        // replacement, show that there was none.
        h.clock.advance(20000);
        QCOMPARE(h.peer.socketsCreated(), 2);
        QCOMPARE(h.peer.openSockets(), 1);
    }

    // The refusal at 0 ms arms a retry for 5000 ms. Reconnecting by hand at 2000 ms has to cancel
    // it, or a third socket would appear and replace or double the working one.
    void reconnectDuringTheWaitLeavesOneSocket() {
        SessionHarness h(QStringLiteral("tok"));
        h.peer.setOpenMode(FakePeer::OpenMode::Refuse);
        h.connectAndSettle();
        h.clock.advance(2000);
        h.peer.setOpenMode(FakePeer::OpenMode::Accept);
        h.client->reconnect();
        h.settle();
        QCOMPARE(h.client->status(), SessionStatus::Connected);
        h.clock.advance(10000); // past the cancelled automatic reconnect
        QCOMPARE(h.peer.socketsCreated(), 2);
        QCOMPARE(h.peer.openSockets(), 1);
        QCOMPARE(h.statuses(), QStringList({"connecting", "error", "connecting", "connected"}));
    }

    // Reconnects while the first socket still waits for the answer to its authentication, so that
    // two attempts overlap.
    void reconnectReplacesAnAuthenticatingSocket() {
        SessionHarness h(QStringLiteral("tok"));
        h.peer.on(authReq, Reply::never());
        h.connectAndSettle();
        // Cleared before reconnecting, so only the first attempt stays unanswered and the second
        // can succeed.
        h.peer.clearScript(authReq);
        h.client->reconnect();
        h.settle();
        QCOMPARE(h.client->status(), SessionStatus::Connected);
        // The first attempt's authentication times out later and must not touch the new one.
        h.clock.advance(13000);
        // Two attempts but no "error": the time-out of the replaced attempt at 12 s changes
        // neither the status nor the token.
        QCOMPARE(h.statuses(), QStringList({"connecting", "connecting", "connected"}));
        QCOMPARE(h.peer.openSockets(), 1);
        QCOMPARE(h.client->authToken().value_or(""), QStringLiteral("tok"));
    }

    // -- the model -------------------------------------------------------------------------------

    void loadModelDataReports_data() {
        // `events` lists what follows the two status changes of connecting. With an empty list no
        // model was learned of at all.
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("hotkeyCount");
        QTest::newRow("model with hotkeys")
            << "" << QStringList{"modelChanged", "hotkeysLoaded"} << 2;
        // A list that failed is not reported, whereas an answer that merely has no list, the next
        // row, is reported as an empty one.
        QTest::newRow("hotkey list fails") << "hotkeys fail" << QStringList{"modelChanged"} << 0;
        QTest::newRow("answer without a list")
            << "no list" << QStringList{"modelChanged", "hotkeysLoaded"} << 0;
        QTest::newRow("no model loaded") << "no model" << QStringList{} << 0;
        QTest::newRow("model request fails") << "model fails" << QStringList{} << 0;
    }

    void loadModelDataReports() {
        QFETCH(QString, scenario);
        QFETCH(QStringList, events);
        QFETCH(int, hotkeyCount);
        SessionHarness h(QStringLiteral("tok"));
        h.peer.model = FakePeer::makeModel("m1", "Alpha", "Alpha.vtube.json", "");
        // The first hotkey has a member the program does not read, and the second has no key
        // combination, so the list covers both extra and missing members.
        h.peer.hotkeys = Json::array(
            {{{"name", "Smile"},
              {"type", "ToggleExpression"},
              {"file", "smile.exp3.json"},
              {"hotkeyID", "h1"},
              {"keyCombination", Json::array()},
              {"onScreenButtonID", 1}},
             {{"name", "Wave"}, {"type", "TriggerAnimation"}, {"file", ""}, {"hotkeyID", "h2"}}});
        if (scenario == "hotkeys fail")
            h.peer.on(hotkeysReq, Reply::apiError(152, "Model not found"));
        else if (scenario == "no list")
            h.peer.on(hotkeysReq, Reply::with({{"modelLoaded", true}}));
        else if (scenario == "no model")
            h.peer.model = nullptr;
        else if (scenario == "model fails")
            h.peer.on(modelReq, Reply::apiError(1, "busy"));
        // The clock does not move forward here, so these are the results of the first read, before
        // the list could be asked for again.
        h.connectAndSettle();

        // "connected" is reported before the model is read.
        QCOMPARE(h.eventNames(), QStringList({"statusChanged", "statusChanged"}) + events);
        // Without a model answer the session must not have an id, not even an empty one.
        if (events.isEmpty()) {
            QVERIFY(!h.client->modelId());
            return;
        }
        QCOMPARE(dumpQt(h.payloadsOf("modelChanged").first()),
                 R"({"modelId":"m1","modelName":"Alpha"})");
        if (events.contains("hotkeysLoaded")) {
            const Json list = h.payloadsOf("hotkeysLoaded").first();
            QCOMPARE(int(list.size()), hotkeyCount);
            if (hotkeyCount > 0) // as reported, in order, key combinations included
                QCOMPARE(dumpQt(list), dumpQt(SessionHarness::asRead(h.peer.hotkeys)));
        }
        QCOMPARE(h.client->modelName().value_or(""), QStringLiteral("Alpha"));
        QCOMPARE(h.client->vtsModelName().value_or(""), QStringLiteral("Alpha.vtube.json"));
        QVERIFY(!h.client->vtsModelIconName()); // empty reads as none
    }

    // The hotkey list answered as raw text: `hotkeys` goes in as the list's text. `names` are the
    // names of the hotkeys reported; none at all when the answer is dropped (the request then
    // runs into its time-out and is asked again).
    void hotkeyReplyText_data() {
        QTest::addColumn<QString>("hotkeys");
        QTest::addColumn<QStringList>("names");
        // The names are put in as JSON text, escapes included. Both values are filled in by a
        // single arg() call, so text in one of them is not searched for place markers.
        const auto hotkey = [](const QString &id, const QString &name) {
            return QStringLiteral(R"({"name":"%1","type":"TriggerAnimation","hotkeyID":"%2"})")
                .arg(name, id);
        };
        // Half of a surrogate pair is no character. It is replaced by U+FFFD in that one name, and
        // the rest of the name and the other hotkeys are kept.
        QTest::newRow("lone high surrogate in one name")
            << hotkey("h1", "Smile") + "," + hotkey("h2", "Wave \\ud83d") + "," +
                   hotkey("h3", "Nod")
            << QStringList{"Smile", QStringLiteral("Wave \uFFFD"), "Nod"};
        // The pair in the second name is valid: 0x10000 + 0x3d * 0x400 + 0x200 = 0x1F600, one
        // character, which must not be replaced.
        QTest::newRow("lone low surrogate and a valid pair")
            << hotkey("h1", "\\ude00 Smile") + "," + hotkey("h2", "\\ud83d\\ude00")
            << QStringList{QStringLiteral("\uFFFD Smile"), QStringLiteral("\U0001F600")};
        // Nesting this deep can exhaust the stack of code that descends level by level. The whole
        // answer is dropped, the sound first hotkey with it.
        QTest::newRow("a member nested 100000 deep")
            << hotkey("h1", "Smile") + R"(,{"name":"Deep","hotkeyID":"h2","x":)" +
                   QString(100'000, u'[') + QString(100'000, u']') + "}"
            << QStringList{};
    }
    void hotkeyReplyText() {
        QFETCH(QString, hotkeys);
        QFETCH(QStringList, names);
        SessionHarness h(QStringLiteral("tok"));
        h.peer.model = FakePeer::makeModel("m1", "Alpha", "Alpha.vtube.json", "");
        // The peer must not answer by itself, because the test sends its own text as the answer.
        h.peer.on(hotkeysReq, Reply::never());
        h.connectAndSettle();
        const QList<FakePeer::Sent> asked = h.peer.sentOf(hotkeysReq);
        QCOMPARE(asked.size(), 1);
        // Pushed as raw text, so the escapes and the nesting reach the session as written. It
        // carries the requestID of the open request and is therefore matched to it.
        h.peer.push(QStringLiteral(R"({"apiName":"VTubeStudioPublicAPI","apiVersion":"1.0",)"
                                   R"("timestamp":1,"requestID":"%1",)"
                                   R"("messageType":"HotkeysInCurrentModelResponse",)"
                                   R"("data":{"modelLoaded":true,"availableHotkeys":[%2]}})")
                        .arg(toQt(asked.first().message["requestID"].get<std::string>()), hotkeys));
        h.settle();
        if (names.isEmpty()) {
            QVERIFY(h.payloadsOf("hotkeysLoaded").isEmpty()); // still waiting
            QCOMPARE(h.client->status(), SessionStatus::Connected);
            // The request runs into its time-out: nothing is reported, the list is asked again.
            h.clock.advance(12000 + 3000);
            // 12 s until the time-out and 3 s until the next try make 15 s, when the second
            // request goes out. The peer still does not answer, so no list is reported.
            QVERIFY(h.payloadsOf("hotkeysLoaded").isEmpty());
            QCOMPARE(h.peer.sentOf(hotkeysReq).size(), 2);
            return;
        }
        const QList<Json> loaded = h.payloadsOf("hotkeysLoaded");
        QCOMPARE(loaded.size(), 1);
        QStringList got;
        for (const Json &hk : loaded.first())
            got << toQt(hk.value("name", ""));
        QCOMPARE(got, names);
    }

    // A hotkey list that could not be read is never reported (it would read as a model without
    // hotkeys); it is asked again every 3 s, five times at most, while the model and the socket
    // last, and the first list that comes is reported.
    void failedHotkeyListIsAskedAgain_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("failures"); // before the peer answers; -1: never
        QTest::addColumn<QString>("then");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("listsReported");
        // The peer fails twice, at 0 and 3 s, and answers at 6 s: three requests and one list.
        // With a time-out, the next row, the second request goes out at 12 + 3 = 15 s.
        QTest::newRow("APIError, then a list") << "apiError" << 2 << "" << 3 << 1;
        QTest::newRow("time-out, then a list") << "timeout" << 1 << "" << 2 << 1;
        // The first request and five repeats, at 3, 6, 9, 12 and 15 s, make six; after that the
        // session stops asking.
        QTest::newRow("always failing: bounded") << "apiError" << -1 << "" << 6 << 0;
        QTest::newRow("an empty list is a list") << "empty" << 0 << "" << 1 << 1;
        // `requests` counts those for m1 only, so the one list reported here is the list of the
        // new model.
        QTest::newRow("model change cancels") << "apiError" << -1 << "model change" << 1 << 1;
        QTest::newRow("disconnect cancels") << "apiError" << -1 << "disconnect" << 1 << 0;
        QTest::newRow("dropped connection cancels") << "apiError" << -1 << "drop" << 1 << 0;
    }

    // One script serves all rows: the peer fails the first `failures` requests for m1 and then
    // answers, and `then` says what comes in between, if anything.
    void failedHotkeyListIsAskedAgain() {
        QFETCH(QString, failure);
        QFETCH(int, failures);
        QFETCH(QString, then);
        QFETCH(int, requests);
        QFETCH(int, listsReported);
        SessionHarness h(QStringLiteral("tok"));
        h.peer.model = FakePeer::makeModel("m1", "Alpha");
        h.peer.hotkeys = Json::array({{{"name", "Smile"}, {"hotkeyID", "h1"}}});
        int asked = 0;
        h.peer.on(hotkeysReq, [&](const Json &req) {
            // A model other than m1 gets an empty list at once, so the model change has a result
            // of its own to report.
            if (req["data"]["modelID"] != "m1" || failure == "empty")
                return Reply::with({{"availableHotkeys", Json::array()}});
            // With `failures` 2 the requests counted 0 and 1 fail and the one counted 2 is
            // answered. A value of -1 skips this branch, so the peer goes on failing.
            if (failures >= 0 && asked++ >= failures)
                return Reply::with({{"availableHotkeys", h.peer.hotkeys}});
            if (failure == "timeout")
                return Reply::never();
            if (failure == "empty")
                return Reply::with({{"availableHotkeys", Json::array()}});
            return Reply::apiError(152, QStringLiteral("Model not found"));
        });
        h.connectAndSettle();
        QCOMPARE(h.payloadsOf("modelChanged").size(), 1);
        if (then == "model change") {
            h.peer.model = FakePeer::makeModel("m2", "Beta");
            // The model watch finds m2 at 2.5 s, before the repeat for m1 would be due at 3 s.
            h.clock.advance(2500);
        } else if (then == "disconnect") {
            h.client->disconnect();
        } else if (then == "drop") {
            // Keeps the session from connecting again. A new connection would read the model and
            // ask for its list afresh, which could not be told from a repeat that was not
            // cancelled.
            h.peer.setOpenMode(FakePeer::OpenMode::Hang);
            h.peer.closeFromPeer();
        }
        // Longer than all repeats together, so a request that should have been cancelled would
        // have been sent by now.
        h.clock.advance(60000);
        QStringList hotkeyRequests;
        for (const auto &sent : h.peer.sentOf(hotkeysReq))
            if (sent.data()["modelID"] == "m1")
                hotkeyRequests << QString::number(sent.socket);
        QCOMPARE(hotkeyRequests.size(), requests);
        const QList<Json> lists = h.payloadsOf("hotkeysLoaded");
        QCOMPARE(lists.size(), listsReported);
        if (then.isEmpty() && listsReported > 0)
            QCOMPARE(dumpQt(lists.first()),
                     failure == "empty" ? "[]" : dumpQt(SessionHarness::asRead(h.peer.hotkeys)));
        if (then == "model change")
            QCOMPARE(dumpQt(lists.first()), "[]"); // the one of m2
    }

    // A list asked for a model that has been replaced meanwhile is not the new model's list.
    void lateListOfAnEarlierModelIsDropped() {
        SessionHarness h(QStringLiteral("tok"));
        h.peer.model = FakePeer::makeModel("m1", "Alpha");
        h.peer.on(hotkeysReq, [](const Json &req) {
            // The hotkey is named after the model the list was asked for, so a list shows where it
            // came from. The list of m2 takes 9 s, the others come at once.
            const std::string id = req["data"]["modelID"];
            Json list = Json::array({{{"name", id}, {"hotkeyID", id + "-h"}}});
            return Reply::with({{"availableHotkeys", list}}, id == "m2" ? 9000 : 0);
        });
        h.connectAndSettle();
        h.peer.model = FakePeer::makeModel("m2", "Beta");
        h.clock.advance(2500); // m2 read; its list is slow
        QCOMPARE(h.payloadsOf("modelChanged").size(), 2);
        h.client->loadModelData(); // as after a third model: read again while m2's list is out
        h.peer.model = FakePeer::makeModel("m3", "Gamma");
        // Lets the read started above finish before the model is read again, this time as m3.
        h.clock.advance(0);
        h.client->loadModelData();
        // The list of m2 was asked for at 2500 ms and arrives at 11500 ms; this goes on to 12500
        // ms, so it has come and been dropped.
        h.clock.advance(10000);
        QStringList lists;
        for (const auto &l : h.payloadsOf("hotkeysLoaded"))
            lists << toQt(l[0]["hotkeyID"].get<std::string>());
        // m2 was reported as a model, but its list came when m3 was already current, so its
        // hotkeys are missing here.
        QCOMPARE(lists, QStringList({"m1-h", "m3-h"}));
    }

    void modelWatchReportsOnlyANewModel() {
        SessionHarness h(QStringLiteral("tok"));
        h.connectAndSettle(); // no model loaded: nothing reported
        QCOMPARE(h.payloadsOf("modelChanged").size(), 0);

        // Reads the model ids reported so far, in order. Every report is expected to have an id; a
        // null one would make the conversion throw.
        const auto changes = [&] {
            QStringList ids;
            for (const auto &p : h.payloadsOf("modelChanged"))
                ids << toQt(p["modelId"].get<std::string>());
            return ids;
        };
        h.clock.advance(1000);
        h.peer.model = FakePeer::makeModel("m1", "Alpha");
        // 1000 + 1499 = 2499 ms after connecting: the model has been there for a while, but the
        // watch has not looked yet.
        h.clock.advance(1499);
        QCOMPARE(changes(), QStringList());
        h.clock.advance(1); // first tick at 2.5 s
        QCOMPARE(changes(), QStringList({"m1"}));
        QCOMPARE(h.eventNames().last(), QStringLiteral("hotkeysLoaded"));

        h.peer.model = nullptr; // unloaded: the session keeps the last id
        h.clock.advance(2500);
        QCOMPARE(h.client->modelId().value_or(""), QStringLiteral("m1"));
        h.peer.model = FakePeer::makeModel("m1", "Alpha"); // the same one again
        // Two ticks find the same id as before. It is compared with the last id known, not with
        // the empty state in between, so nothing is reported.
        h.clock.advance(5000);
        QCOMPARE(changes(), QStringList({"m1"}));
        h.peer.model = FakePeer::makeModel("m2", "Beta");
        h.clock.advance(2500);
        QCOMPARE(changes(), QStringList({"m1", "m2"}));
        // The new model's own id goes into the hotkey request, not the one remembered from before.
        QCOMPARE(dumpQt(h.peer.sentOf(hotkeysReq).last().data()), R"({"modelID":"m2"})");

        // Ticks while not connected send nothing, also while the next socket is authenticating.
        h.peer.closeFromPeer();
        h.peer.on(stateReq, Reply::never());
        // The dropped connection is retried after 5 s, and the new socket gets no answer to its
        // state request. It is therefore open but not authenticated during the second half of the
        // 10 s below.
        h.settle();
        const int modelRequests = h.peer.sentOf(modelReq).size();
        h.clock.advance(10000);
        QCOMPARE(h.client->status(), SessionStatus::Connecting);
        QCOMPARE(h.peer.openSockets(), 1);
        // Four ticks fit into the 10 s, some without a socket and some with one still
        // authenticating, and none of them sent a model request.
        QCOMPARE(h.peer.sentOf(modelReq).size(), modelRequests);
    }

    // -- lifecycle -------------------------------------------------------------------------------

    void disconnectSilencesTheSession_data() {
        QTest::addColumn<QString>("phase");
        QTest::newRow("connected, request pending") << "connected";
        QTest::newRow("waiting for the token prompt") << "prompt";
        QTest::newRow("waiting to reconnect") << "retry";
    }

    void disconnectSilencesTheSession() {
        QFETCH(QString, phase);
        // Without a token the session stops at the prompt; with one it gets past it, so the
        // unanswered token request below matters only for that phase.
        SessionHarness h(phase == "prompt" ? std::nullopt : std::optional<QString>("tok"));
        h.peer.on(tokenReq, Reply::never());
        h.peer.on(triggerReq, Reply::never());
        // A refused connection leaves the session between two attempts, with its retry timer
        // armed.
        if (phase == "retry")
            h.peer.setOpenMode(FakePeer::OpenMode::Refuse);
        h.connectAndSettle();
        std::shared_ptr<std::optional<VtsStatus>> inFlight;
        if (phase == "connected")
            inFlight = track(h.client->triggerHotkey("h1"));
        const int sockets = h.peer.socketsCreated();
        // What led to this phase is dropped, so the events checked later are those after
        // disconnecting.
        h.events.clear();
        int ended = 0;
        QObject::connect(h.client.get(), &VtsClient::ended, [&] { ++ended; });

        h.client->disconnect();
        QVERIFY(h.client->destroyed());
        // The status reads as disconnected, yet no statusChanged is sent for it: the events are
        // still empty further down.
        QCOMPARE(h.client->status(), SessionStatus::Disconnected);
        QCOMPARE(ended, 1); // said once, as it goes quiet
        h.client->disconnect();
        QCOMPARE(ended, 1);
        // Goes past the 5 s retry and the 12 s time-out, so a timer left armed would have opened a
        // socket or sent a signal by now.
        h.clock.advance(30000);
        QVERIFY(h.events.isEmpty());
        QCOMPARE(h.peer.socketsCreated(), sockets);
        QCOMPARE(h.peer.openSockets(), 0);
        // Unlike reconnect(), connect() does not bring a disconnected session back to life.
        h.client->connect(); // does nothing on a destroyed session
        h.clock.advance(2000);
        QVERIFY(h.events.isEmpty());
        QCOMPARE(h.peer.socketsCreated(), sockets);
        if (inFlight) // the caller still hears of its request, by its time-out
            QCOMPARE(inFlight->value().error().message,
                     QStringLiteral("VTS request timeout: HotkeyTriggerRequest"));
    }

    // reconnect() is the way back after disconnect(). The list begins with "connecting" because
    // disconnecting itself sends no status.
    void reconnectRevivesADisconnectedSession() {
        SessionHarness h(QStringLiteral("tok"));
        connectWithToken(h);
        h.client->disconnect();
        h.client->reconnect();
        h.settle();
        QVERIFY(!h.client->destroyed());
        QCOMPARE(h.statuses(), QStringList({"connecting", "connected"}));
        QCOMPARE(h.peer.openSockets(), 1);
        // The messages of the new connection are forgotten, so the one left after 2.5 s comes from
        // the model watch.
        h.peer.clearSent();
        h.clock.advance(2500); // the model watch runs again
        QCOMPARE(h.peer.sentTypes(), QStringList{modelReq});
    }

    // Receivers run in the order they were connected. One that throws does not leave the
    // session half way through a step: the session goes on and reports the next change.
    void receiversRunInOrderAndAThrowingOneDoesNotStopTheSession() {
        // The harness connects its recorder when it is built, so it runs before the two receivers
        // added here.
        SessionHarness h(QStringLiteral("tok"));
        QStringList log;
        QObject::connect(h.client.get(), &VtsClient::statusChanged,
                         [&](SessionStatus s) { log << "second:" + sessionStatusName(s); });
        QObject::connect(h.client.get(), &VtsClient::statusChanged, [&](SessionStatus s) {
            log << "throws:" + sessionStatusName(s);
            throw std::runtime_error("receiver bug");
        });
        // Throws an int, which a handler for std::exception alone would not catch. The session has
        // to contain whatever a receiver throws.
        QObject::connect(
            h.client.get(), &VtsClient::modelChanged,
            [](const std::optional<QString> &, const std::optional<QString> &) { throw 42; });
        h.peer.model = FakePeer::makeModel("m1", "Alpha");
        h.connectAndSettle();
        // The receiver that threw on "connecting" is called again for "connected", so it was not
        // cut off either.
        QCOMPARE(log, QStringList({"second:connecting", "throws:connecting", "second:connected",
                                   "throws:connected"}));
        QCOMPARE(h.statuses(), QStringList({"connecting", "connected"})); // the first receiver
        QCOMPARE(h.client->status(), SessionStatus::Connected);
        // The model read went on past the receiver that threw: the list follows.
        QCOMPARE(h.eventNames().last(), QStringLiteral("hotkeysLoaded"));
        QCOMPARE(h.peer.sentOf(hotkeysReq).size(), 1);
    }

    // Built without the harness, which holds its own reference and disconnects at the end. Here
    // the one reference has to go without a disconnect(). The clock and the peer are declared
    // first and so outlive the session.
    void aDroppedSessionLivesUntilItsRequestsSettle() {
        ManualClock clock;
        FakePeer peer(clock);
        // The session connects without a token, as the peer says that it is already authenticated.
        peer.sessionAuthenticated = true;
        peer.on(triggerReq, Reply::never());
        auto client = VtsClient::create(8001, std::nullopt, clock, peer.factory());
        client->connect();
        clock.runDue();
        auto result = track(client->triggerHotkey("hk"));
        // Watches the session without keeping it alive.
        std::weak_ptr<VtsClient> weak = client;
        client.reset();
        // With the last outside reference gone, the open request still holds the session, so its
        // caller can be told the outcome.
        QVERIFY(!weak.expired());
        clock.advance(12000);
        QCOMPARE(result->value().error().message,
                 QStringLiteral("VTS request timeout: HotkeyTriggerRequest"));
        // Once the time-out at 12 s has ended the request, nothing holds the session any longer.
        // The running model watch does not count as a holder.
        QVERIFY(weak.expired());
        const int sent = peer.sent().size();
        clock.advance(10000); // its model watch is gone with it
        QCOMPARE(peer.sent().size(), sent);
        // The session's end closed its socket too, although disconnect() was not called.
        QCOMPARE(peer.openSockets(), 0);
    }
};

KUMOPAD_TEST(VtsSessionTest)
#include "tst_vtsclient.moc"
