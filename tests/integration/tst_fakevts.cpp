// The simulator itself, spoken to over a real socket without any client logic: the other
// integration tests are only as good as its answers.

#include "fakevtsprocess.h"
#include "testmain.h"

#include <QFileInfo>
#include <QImage>
#include <QLocalSocket>
#include <QSet>
#include <QTcpSocket>
#include <QTest>

using namespace kumopad;
using namespace kumopad::testing;

namespace {

// The modelIDs of the two fixture models. Tests expect the first to be loaded at start with five
// hotkeys and an icon, and the second to have one hotkey and no icon, so a change to the fixture
// must be followed in modelCommandsChangeWhatIsReported.
const QString kAlpha = QStringLiteral("aaaa0000aaaa0000aaaa0000aaaa0001");
const QString kBeta = QStringLiteral("bbbb0000bbbb0000bbbb0000bbbb0002");

// Returns a copy, so the result outlives a temporary message such as the return value of
// request(). It is null when there is no data member, and at() on it would then throw.
Json dataOf(const Json &message) {
    const Json *d = member(message, "data");
    return d ? *d : Json();
}

// Returns -1 for a message of another type and also for an APIError without a numeric errorID.
// Tests use -1 for "not refused"; where a time-out has to be told apart, as in
// hotkeyQueueOverflows, the answer is checked for null as well.
int errorIdOf(const Json &message) {
    if (stringMember(message, "messageType") != "APIError")
        return -1;
    return int(numberMember(dataOf(message), "errorID", -1));
}

// Anything but a string, null included, becomes an empty QString, so a settings file with no icon
// compares equal to a catalog entry with an empty one.
QString qs(const Json &j) { return j.is_string() ? toQt(j.get<std::string>()) : QString(); }

// Waits until the simulator has seen `count` plugins leave, so what follows is not raced by a
// close still on its way.
bool waitForDisconnects(const FakeVtsProcess &vts, int count) {
    // The log is read again on each poll, and it covers the whole run: `count` is the total since
    // start(), not the number since this call. A second wait in the same test would have to ask
    // for 2.
    return QTest::qWaitFor(
        [&] {
            int seen = 0;
            for (const auto &line : vts.logLines())
                seen += stringMember(line, "event") == "disconnected";
            return seen >= count;
        },
        5000);
}

// Uses the numeric IPv4 address because the simulator listens there only; the name localhost may
// lead a client to ::1 first.
QString url(quint16 port) { return QStringLiteral("ws://127.0.0.1:%1").arg(port); }

// A request envelope as text; `patch` members replace or add envelope members, a null member
// removes one.
QString envelope(const QString &type, const QString &dataText, const Json &patch = Json::object()) {
    // The fixed requestID lets errorsCarryTheDocumentedIds check that it comes back. Data text
    // that does not parse is replaced by {}, so a typo in a test row is sent as an empty object
    // and shows only as an unexpected answer.
    Json e = {{"apiName", "VTubeStudioPublicAPI"},
              {"apiVersion", "1.0"},
              {"requestID", "req-1"},
              {"messageType", toStd(type)},
              {"data", parseJson(dataText).value_or(Json::object())}};
    // For example {"apiVersion": "2.0"} overwrites the member and {"messageType": null} takes it
    // out. A member whose value is null can therefore not be sent through `patch`.
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        if (it.value().is_null())
            e.erase(it.key());
        else
            e[it.key()] = it.value();
    }
    return dumpQt(e);
}

// Asks for a single file, so the list must have exactly one entry. An error answer, such as 601
// for an unknown file, has no list and reads as not active.
bool expressionActive(RawPeer &peer, const char *file) {
    const Json state = peer.request(QStringLiteral("ExpressionStateRequest"),
                                    {{"details", false}, {"expressionFile", file}});
    const Json data = dataOf(state);
    const Json *list = member(data, "expressions");
    return list && list->size() == 1 && boolMember(list->at(0), "active");
}

} // namespace

// The tests share m_vts but not a run: each test starts it with the arguments it needs, so the
// loaded model, tokens, policy and hotkey queue begin afresh. start() must come before port() or
// command().
class FakeVtsProtocolTest : public QObject {
    Q_OBJECT
    FakeVtsProcess m_vts;

private Q_SLOTS:
    // QTest calls this after every test function and every data row, also when a failed check has
    // left the function early, so the next row does not meet a simulator still running.
    void cleanup() { m_vts.kill(); }

    // Each request exactly as the client sends it is accepted and answered in the documented
    // envelope.
    void answersTheClientsRequests_data() {
        // The `data` column must be valid JSON, because the test dereferences the parsed result
        // directly. `expectedType` is spelled out in each row, since an error would also arrive in
        // a correct envelope.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("expectedType");
        QTest::addColumn<QString>("dataMember"); // a member the answer's data must have

        QTest::newRow("api state") << "APIStateRequest"
                                   << "{}"
                                   << "APIStateResponse"
                                   << "currentSessionAuthenticated";
        QTest::newRow("current model") << "CurrentModelRequest"
                                       << "{}"
                                       << "CurrentModelResponse"
                                       << "vtsModelIconName";
        // An empty modelID stands for the loaded model; modelCommandsChangeWhatIsReported covers
        // naming one.
        QTest::newRow("hotkeys") << "HotkeysInCurrentModelRequest"
                                 << R"({"modelID": ""})"
                                 << "HotkeysInCurrentModelResponse"
                                 << "availableHotkeys";
        QTest::newRow("trigger") << "HotkeyTriggerRequest"
                                 << R"({"hotkeyID": "hk-wave"})"
                                 << "HotkeyTriggerResponse"
                                 << "hotkeyID";
        // The empty last column means that no particular member is looked for; the answer's data
        // must still be an object.
        QTest::newRow("expression on")
            << "ExpressionActivationRequest"
            << R"({"expressionFile": "Smile.exp3.json", "active": true, "fadeTime": 0})"
            << "ExpressionActivationResponse"
            << "";
        // An empty expressionFile asks for all expressions of the model, where expressionActive()
        // asks for one.
        QTest::newRow("expression list") << "ExpressionStateRequest"
                                         << R"({"details": true, "expressionFile": ""})"
                                         << "ExpressionStateResponse"
                                         << "expressions";
        // White with full alpha is the neutral tint, so setting it on all art meshes takes an
        // earlier tint away.
        QTest::newRow("tint reset")
            << "ColorTintRequest"
            << R"({"colorTint": {"colorR": 255, "colorG": 255, "colorB": 255, "colorA": 255,
                   "mixWithSceneLightingColor": 0}, "artMeshMatcher": {"tintAll": true}})"
            << "ColorTintResponse"
            << "matchedArtMeshes";
        // The fade of 0.3 s lies within the limit of 2 s; going beyond it is tested as error 1201.
        QTest::newRow("post-processing off")
            << "PostProcessingUpdateRequest"
            << R"({"postProcessingOn": false, "setPostProcessingPreset": false, "presetToSet": "",
                   "postProcessingFadeTime": 0.3, "setAllOtherValuesToDefault": true,
                   "postProcessingValues": []})"
            << "PostProcessingUpdateResponse"
            << "postProcessingActive";
        // With unloadAllInScene set, nothing has to be named, so both lists stay empty.
        QTest::newRow("items out")
            << "ItemUnloadRequest"
            << R"({"unloadAllInScene": true, "unloadAllLoadedByThisPlugin": false,
                   "allowUnloadingItemsLoadedByUserOrOtherPlugins": true, "instanceIDs": [],
                   "fileNames": []})"
            << "ItemUnloadResponse"
            << "unloadedItems";
        QTest::newRow("inject") << "InjectParameterDataRequest"
                                << R"({"faceFound": true, "mode": "set",
                   "parameterValues": [{"id": "FaceAngleX", "value": 12.5},
                                       {"id": "EyeOpenLeft", "value": 1}]})"
                                << "InjectParameterDataResponse"
                                << "";
    }
    void answersTheClientsRequests() {
        QFETCH(QString, type);
        QFETCH(QString, data);
        QFETCH(QString, expectedType);
        QFETCH(QString, dataMember);
        QVERIFY(m_vts.start());
        RawPeer peer;
        QVERIFY(peer.open(url(m_vts.port())));
        // Without signing in, a request such as CurrentModelRequest would be refused with error 8
        // and the row would test nothing else.
        QVERIFY(!peer.authenticate().isEmpty());

        const Json answer = peer.request(type, *parseJson(data));
        // Comes before the envelope checks, so a refused request fails here with "APIError" shown
        // against the expected type.
        QCOMPARE(toQt(stringMember(answer, "messageType").value_or("")), expectedType);
        QCOMPARE(stringMember(answer, "apiName"),
                 std::optional<std::string>("VTubeStudioPublicAPI"));
        QCOMPARE(stringMember(answer, "apiVersion"), std::optional<std::string>("1.0"));
        QVERIFY(member(answer, "timestamp") && member(answer, "timestamp")->is_number_integer());
        QVERIFY(dataOf(answer).is_object());
        if (!dataMember.isEmpty())
            QVERIFY2(member(dataOf(answer), toStd(dataMember).c_str()), qPrintable(dataMember));
    }

    void errorsCarryTheDocumentedIds_data() {
        QTest::addColumn<QString>("setup");   // a control command run first, if any
        QTest::addColumn<bool>("signedIn");   // authenticate before sending
        QTest::addColumn<QString>("message"); // sent as it is
        QTest::addColumn<int>("errorID");

        // Shorthand for a request with an intact envelope, so that what is wrong lies in the type,
        // the data or the state of the simulator. Rows that spoil the envelope itself call
        // envelope() with a patch.
        const auto e = [](const char *type, const char *data = "{}") {
            return envelope(QLatin1String(type), QLatin1String(data));
        };
        // Breaks off after the colon, before any requestID, so the answer has to carry an id of
        // the simulator's making.
        QTest::newRow("not JSON") << "" << false << "{\"apiName\": " << 2;
        // The brackets are balanced, so by the grammar this is valid JSON and only its depth is at
        // issue. The simulator has to answer as it does for broken text instead of running out of
        // stack in a recursive parser.
        QTest::newRow("nested 100000 deep")
            << "" << false
            << QStringLiteral(R"({"apiName":"VTubeStudioPublicAPI","apiVersion":"1.0",)"
                              R"("requestID":"req-1","messageType":"APIStateRequest","data":)") +
                   QString(100'000, u'[') + QString(100'000, u']') + "}"
            << 2;
        // The rows with a spoiled envelope are sent without signing in and still expect their own
        // ids, not 8: the envelope is checked before the authentication.
        QTest::newRow("wrong apiName")
            << "" << false << envelope("APIStateRequest", "{}", {{"apiName", "SomethingElse"}})
            << 3;
        QTest::newRow("wrong apiVersion")
            << "" << false << envelope("APIStateRequest", "{}", {{"apiVersion", "2.0"}}) << 4;
        // 65 characters are one more than allowed. The id itself is what is refused, so the test
        // does not expect it back.
        QTest::newRow("requestID over 64 characters")
            << "" << false
            << envelope("APIStateRequest", "{}", {{"requestID", std::string(65, 'x')}}) << 5;
        QTest::newRow("no messageType")
            << "" << false << envelope("APIStateRequest", "{}", {{"messageType", nullptr}}) << 6;
        // Signed in, so that error 8 cannot come in place of 7.
        QTest::newRow("unknown request type") << "" << true << e("TeleportRequest") << 7;
        QTest::newRow("not authenticated") << "" << false << e("CurrentModelRequest") << 8;
        // Two characters are too few; the next row uses three and gets as far as the missing
        // token.
        QTest::newRow("plugin name too short")
            << "" << false
            << e("AuthenticationTokenRequest", R"({"pluginName": "ab", "pluginDeveloper": "abc"})")
            << 52;
        QTest::newRow("authentication without token")
            << "" << false
            << e("AuthenticationRequest", R"({"pluginName": "abc", "pluginDeveloper": "abc"})")
            << 100;
        QTest::newRow("unknown hotkey")
            << "" << true << e("HotkeyTriggerRequest", R"({"hotkeyID": "hk-nope"})") << 202;
        // Hotkeys can also be triggered by name, so an empty text must not match a hotkey whose
        // name is empty.
        QTest::newRow("nameless hotkeys only by id")
            << "" << true << e("HotkeyTriggerRequest", R"({"hotkeyID": ""})") << 202;
        QTest::newRow("hotkey whose expression file is gone")
            << "" << true << e("HotkeyTriggerRequest", R"({"hotkeyID": "hk-broken"})") << 204;
        // hk-wave does exist in the fixture model, so the "unload" before it is what makes the
        // request fail. The rows for an expression and a tint without a model work the same way.
        QTest::newRow("hotkey without a model")
            << "unload" << true << e("HotkeyTriggerRequest", R"({"hotkeyID": "hk-wave"})") << 201;
        QTest::newRow("hotkeys of an unknown model")
            << "" << true << e("HotkeysInCurrentModelRequest", R"({"modelID": "nope"})") << 152;
        QTest::newRow("expression state of an unknown file")
            << "" << true << e("ExpressionStateRequest", R"({"expressionFile": "No.exp3.json"})")
            << 601;
        // Here the file name has the wrong ending, while the next row has the right ending and an
        // unknown file. The two must give different ids.
        QTest::newRow("expression file not .exp3.json")
            << "" << true
            << e("ExpressionActivationRequest",
                 R"({"expressionFile": "Smile.json", "active": true})")
            << 650;
        QTest::newRow("expression not in the model")
            << "" << true
            << e("ExpressionActivationRequest",
                 R"({"expressionFile": "No.exp3.json", "active": true})")
            << 651;
        QTest::newRow("expression without a model")
            << "unload" << true
            << e("ExpressionActivationRequest",
                 R"({"expressionFile": "Smile.exp3.json", "active": true})")
            << 652;
        QTest::newRow("tint without a model")
            << "unload" << true
            << e("ColorTintRequest", R"({"colorTint": {"colorR": 1, "colorG": 1, "colorB": 1,
                 "colorA": 1}, "artMeshMatcher": {"tintAll": true}})")
            << 250;
        // The colour values are all in range and a model is loaded, which leaves the missing
        // artMeshMatcher as the reason for 251.
        QTest::newRow("tint without matcher")
            << "" << true
            << e("ColorTintRequest",
                 R"({"colorTint": {"colorR": 1, "colorG": 1, "colorB": 1, "colorA": 1}})")
            << 251;
        // Only colorR is out of range: 300 against a maximum of 255. The matcher is given, so 251
        // does not apply.
        QTest::newRow("tint value over 255")
            << "" << true
            << e("ColorTintRequest", R"({"colorTint": {"colorR": 300, "colorG": 1, "colorB": 1,
                 "colorA": 1}, "artMeshMatcher": {"tintAll": true}})")
            << 252;
        // The setup command is what makes this fail: switching post-processing off is accepted in
        // answersTheClientsRequests, where no effect window is open.
        QTest::newRow("effect windows open")
            << "effects-window open" << true
            << e("PostProcessingUpdateRequest", R"({"postProcessingOn": false})") << 1200;
        QTest::newRow("fade over 2 s")
            << "" << true << e("PostProcessingUpdateRequest", R"({"postProcessingFadeTime": 2.5})")
            << 1201;
        QTest::newRow("unknown effect preset")
            << "" << true
            << e("PostProcessingUpdateRequest",
                 R"({"setPostProcessingPreset": true, "presetToSet": "Nope"})")
            << 1203;
        QTest::newRow("inject nothing")
            << "" << true << e("InjectParameterDataRequest", R"({"parameterValues": []})") << 450;
        // One more than 1000000, for a parameter that exists, so neither 450 nor 453 can apply.
        QTest::newRow("inject beyond a million")
            << "" << true
            << e("InjectParameterDataRequest",
                 R"({"parameterValues": [{"id": "FaceAngleX", "value": 1000001}]})")
            << 451;
        QTest::newRow("inject unknown parameter")
            << "" << true
            << e("InjectParameterDataRequest",
                 R"({"parameterValues": [{"id": "NoSuchParam", "value": 1}]})")
            << 453;
        // Parameter and value are both acceptable, which leaves the mode; "set" and "add" are the
        // ones other tests use.
        QTest::newRow("inject unknown mode")
            << "" << true
            << e("InjectParameterDataRequest",
                 R"({"mode": "blend", "parameterValues": [{"id": "FaceAngleX", "value": 1}]})")
            << 455;
    }
    void errorsCarryTheDocumentedIds() {
        QFETCH(QString, setup);
        QFETCH(bool, signedIn);
        QFETCH(QString, message);
        QFETCH(int, errorID);
        QVERIFY(m_vts.start());
        // Runs before the peer connects, so the simulator is in the wanted state for the whole
        // conversation.
        if (!setup.isEmpty())
            QCOMPARE(m_vts.command(setup), QStringLiteral("ok"));
        RawPeer peer;
        QVERIFY(peer.open(url(m_vts.port())));
        if (signedIn)
            QVERIFY(!peer.authenticate().isEmpty());
        // Counted after signing in, because those answers are in the list too. The comparison at
        // the end then shows that the message under test brought one answer and no more.
        const qsizetype before = peer.messages.size();

        const Json answer = peer.sendRaw(message);
        QCOMPARE(errorIdOf(answer), errorID);
        QVERIFY(!stringMember(dataOf(answer), "message").value_or("").empty());
        // The request's own id comes back when it had a valid one; otherwise one is made up.
        const auto id = stringMember(answer, "requestID");
        QVERIFY(id && !id->empty());
        // Text that does not parse has no id to read, and error 5 is about the id itself. The
        // other rows carry "req-1" and must get it back.
        if (parseJson(message) && errorID != 5)
            QCOMPARE(*id, std::string("req-1"));
        QCOMPARE(peer.messages.size(), before + 1);
    }

    // The three token policies, and a popup nobody answers: it blocks further token requests
    // until the simulated user clicks.
    void tokenPolicies_data() {
        QTest::addColumn<QString>("policy");
        QTest::addColumn<int>("errorID"); // -1: a token is granted
        QTest::newRow("allow") << "allow" << -1;
        QTest::newRow("deny") << "deny" << 50;
    }
    void tokenPolicies() {
        QFETCH(QString, policy);
        QFETCH(int, errorID);
        QVERIFY(m_vts.start(0, {QStringLiteral("--token-policy"), policy}));
        RawPeer peer;
        QVERIFY(peer.open(url(m_vts.port())));
        const Json answer = peer.request(QStringLiteral("AuthenticationTokenRequest"),
                                         {{"pluginName", "Kumopad"},
                                          {"pluginDeveloper", "Tokinoya Studio"},
                                          {"pluginIcon", nullptr}});
        // errorIdOf() gives -1 for an answer that is no error, so the granted and the refused row
        // can share this line.
        QCOMPARE(errorIdOf(answer), errorID);
        const auto token = stringMember(dataOf(answer), "authenticationToken");
        // Checks both directions: a grant must bring a token and a refusal must not contain one.
        QCOMPARE(token.has_value(), errorID == -1);
        if (token)
            QVERIFY(!token->empty() && token->size() <= 64);
    }

    void unansweredPopupBlocksUntilTheUserClicks() {
        // With the policy "never" a token request opens the simulated popup and gets no answer
        // until the policy changes.
        QVERIFY(m_vts.start(0, {QStringLiteral("--token-policy"), QStringLiteral("never")}));
        const Json ask = {{"pluginName", "Kumopad"}, {"pluginDeveloper", "Tokinoya Studio"}};
        RawPeer first, second;
        QVERIFY(first.open(url(m_vts.port())));
        QVERIFY(second.open(url(m_vts.port())));
        // Sent with post(), since request() would wait out its time-out for an answer that cannot
        // come yet. The id is kept to fetch the answer after the click.
        const QString pending = first.post(QStringLiteral("AuthenticationTokenRequest"), ask);
        // The popup belongs to the first connection, yet a request on the second is refused at
        // once with 51: one popup blocks all plugins.
        QCOMPARE(errorIdOf(second.request(QStringLiteral("AuthenticationTokenRequest"), ask)), 51);
        QVERIFY(first.messages.isEmpty());

        // Changing the policy is the simulated click: it also settles the popup already open, so
        // the pending request is granted without being sent again.
        QCOMPARE(m_vts.command(QStringLiteral("policy allow")), QStringLiteral("ok"));
        const Json granted = first.waitFor(pending);
        QVERIFY(stringMember(dataOf(granted), "authenticationToken"));

        // A popup closes with the plugin that opened it.
        QCOMPARE(m_vts.command(QStringLiteral("policy never")), QStringLiteral("ok"));
        first.post(QStringLiteral("AuthenticationTokenRequest"), ask);
        // Counts the token requests of the whole run: one from each peer before, and this one
        // makes three. Closing before the simulator has it would not test a popup left open.
        QTRY_VERIFY(m_vts.received(QStringLiteral("AuthenticationTokenRequest")).size() == 3);
        first.close();
        // Until the simulator has noticed the close, the old popup still stands and the second
        // peer would get 51 again.
        QVERIFY(waitForDisconnects(m_vts, 1));
        const QString again = second.post(QStringLiteral("AuthenticationTokenRequest"), ask);
        QCOMPARE(m_vts.command(QStringLiteral("policy deny")), QStringLiteral("ok"));
        // 50 is the answer of a denied popup. It shows that this request opened one of its own and
        // was not blocked with 51.
        QCOMPARE(errorIdOf(second.waitFor(again)), 50);
    }

    void authenticationChecksTokenAndPlugin_data() {
        QTest::addColumn<QString>("tokenKind"); // issued, unknown
        QTest::addColumn<QString>("pluginName");
        QTest::addColumn<bool>("authenticated");
        QTest::newRow("issued token") << "issued"
                                      << "Kumopad" << true;
        QTest::newRow("unknown token") << "unknown"
                                       << "Kumopad" << false;
        QTest::newRow("token of another plugin") << "issued"
                                                 << "Another Plugin" << false;
    }
    void authenticationChecksTokenAndPlugin() {
        QFETCH(QString, tokenKind);
        QFETCH(QString, pluginName);
        QFETCH(bool, authenticated);
        QVERIFY(m_vts.start());
        RawPeer peer;
        QVERIFY(peer.open(url(m_vts.port())));
        // A token is granted in every row, also where another is presented, so the rows differ in
        // nothing but the token and the name used afterwards.
        const Json grant =
            peer.request(QStringLiteral("AuthenticationTokenRequest"),
                         {{"pluginName", "Kumopad"}, {"pluginDeveloper", "Tokinoya Studio"}});
        // Both kinds are plain text to the simulator; the unknown one is a constant that it has
        // not handed out in this run. value() throws if the grant failed, which fails the row.
        const std::string token = tokenKind == QLatin1String("issued")
                                      ? stringMember(dataOf(grant), "authenticationToken").value()
                                      : std::string("0123456789abcdef");
        const Json answer = peer.request(QStringLiteral("AuthenticationRequest"),
                                         {{"pluginName", toStd(pluginName)},
                                          {"pluginDeveloper", "Tokinoya Studio"},
                                          {"authenticationToken", token}});
        // The default is the opposite of what is expected, so an answer without the member fails
        // too. For the unknown token, false is expected and a missing member would read as true.
        QCOMPARE(boolMember(dataOf(answer), "authenticated", !authenticated), authenticated);
        // The simulator's own view of the session and its treatment of a request that needs
        // authentication must agree with the answer above.
        const Json state = peer.request(QStringLiteral("APIStateRequest"));
        QCOMPARE(boolMember(dataOf(state), "currentSessionAuthenticated"), authenticated);
        QCOMPARE(errorIdOf(peer.request(QStringLiteral("CurrentModelRequest"))),
                 authenticated ? -1 : 8);
    }

    // "revoke" is the user taking every plugin's access away in VTube Studio.
    void revokeEndsEveryAuthentication() {
        QVERIFY(m_vts.start());
        RawPeer peer;
        QVERIFY(peer.open(url(m_vts.port())));
        const QString token = peer.authenticate();
        QCOMPARE(errorIdOf(peer.request(QStringLiteral("CurrentModelRequest"))), -1);
        QCOMPARE(m_vts.command(QStringLiteral("revoke")), QStringLiteral("ok"));
        // The same connection is used throughout: the revocation reaches a session already signed
        // in, without a reconnect.
        QCOMPARE(errorIdOf(peer.request(QStringLiteral("CurrentModelRequest"))), 8);
        // The names must equal the defaults of RawPeer::authenticate(). With others the token
        // would be refused for belonging to another plugin, and the test would not show that it
        // was revoked.
        const Json again = peer.request(QStringLiteral("AuthenticationRequest"),
                                        {{"pluginName", "Raw Peer"},
                                         {"pluginDeveloper", "Kumopad Tests"},
                                         {"authenticationToken", toStd(token)}});
        // The default true makes a missing member fail, as only an explicit false will do.
        QCOMPARE(boolMember(dataOf(again), "authenticated", true), false);
    }

    void hotkeysDriveTheExpressionStates() {
        QVERIFY(m_vts.start());
        RawPeer peer;
        QVERIFY(peer.open(url(m_vts.port())));
        QVERIFY(!peer.authenticate().isEmpty());
        // The fixture starts with Smile off and Tears on. Tears is never pressed, so that hk-clear
        // has something to switch off which no hotkey switched on.
        QVERIFY(!expressionActive(peer, "Smile.exp3.json"));
        QVERIFY(expressionActive(peer, "Tears.exp3.json"));

        const Json fired =
            peer.request(QStringLiteral("HotkeyTriggerRequest"), {{"hotkeyID", "hk-smile"}});
        QCOMPARE(stringMember(dataOf(fired), "hotkeyID"), std::optional<std::string>("hk-smile"));
        QVERIFY(expressionActive(peer, "Smile.exp3.json"));
        // By name too, case-insensitively, answering with the id.
        const Json byName =
            peer.request(QStringLiteral("HotkeyTriggerRequest"), {{"hotkeyID", "【FACE】 SMILE"}});
        QCOMPARE(stringMember(dataOf(byName), "hotkeyID"), std::optional<std::string>("hk-smile"));
        // The hotkey toggles: the press by id switched the expression on, and this second one by
        // name switches it off again.
        QVERIFY(!expressionActive(peer, "Smile.exp3.json"));

        // Smile is switched on once more, so that hk-clear has to end two active expressions, not
        // just the one from the fixture.
        peer.request(QStringLiteral("HotkeyTriggerRequest"), {{"hotkeyID", "hk-smile"}});
        peer.request(QStringLiteral("HotkeyTriggerRequest"), {{"hotkeyID", "hk-clear"}});
        QVERIFY(!expressionActive(peer, "Smile.exp3.json"));
        QVERIFY(!expressionActive(peer, "Tears.exp3.json"));
    }

    // At most 32 triggers wait in the queue; the rest are refused, the queued ones run in order.
    void hotkeyQueueOverflows() {
        QVERIFY(m_vts.start());
        RawPeer peer;
        QVERIFY(peer.open(url(m_vts.port())));
        QVERIFY(!peer.authenticate().isEmpty());
        QStringList ids;
        // Posted without waiting for answers, so the triggers arrive faster than they are executed
        // and the queue fills up.
        for (int i = 0; i < 40; ++i)
            ids << peer.post(QStringLiteral("HotkeyTriggerRequest"), {{"hotkeyID", "hk-wave"}});
        QStringList answered;
        int refused = 0;
        for (const auto &id : std::as_const(ids)) {
            // The executed ones are spaced out by the simulator: 32 waiting triggers at one every
            // 83 ms take about 2.7 s, well within the 10 s allowed here.
            const Json answer = peer.waitFor(id, 10000);
            // errorIdOf() alone would not do, as a time-out could pass for an executed trigger.
            QVERIFY(!answer.is_null());
            if (errorIdOf(answer) == 200)
                ++refused;
            else
                QCOMPARE(errorIdOf(answer), -1);
        }
        // `messages` keeps the order of arrival, so this collects the ids in the order in which
        // the triggers were executed, unlike the loop above, which goes by the order of sending.
        for (const auto &m : std::as_const(peer.messages))
            if (stringMember(m, "messageType") == "HotkeyTriggerResponse")
                answered << toQt(stringMember(m, "requestID").value());
        // One runs at once, 32 wait; the remaining 7 are refused (fewer if the queue moved on
        // while they arrived).
        QVERIFY2(refused >= 1 && refused <= 7, qPrintable(QString::number(refused)));
        // No trigger may get lost: with 7 refused, 33 must have been executed.
        QCOMPARE(answered.size(), 40 - refused);
        QStringList inOrder = ids;
        // Takes the refused ids out of the order of sending. What remains must equal the order of
        // the answers.
        inOrder.removeIf([&](const QString &id) { return !answered.contains(id); });
        QCOMPARE(answered, inOrder);
    }

    void modelCommandsChangeWhatIsReported() {
        QVERIFY(m_vts.start());
        RawPeer peer;
        QVERIFY(peer.open(url(m_vts.port())));
        QVERIFY(!peer.authenticate().isEmpty());
        // Asks anew at each use, so the checks below see the state after the command before them.
        const auto current = [&] {
            return dataOf(peer.request(QStringLiteral("CurrentModelRequest")));
        };
        const auto hotkeys = [&](const char *modelID) {
            return dataOf(peer.request(QStringLiteral("HotkeysInCurrentModelRequest"),
                                       {{"modelID", modelID}}));
        };
        QCOMPARE(toQt(stringMember(current(), "modelID").value()), kAlpha);
        QCOMPARE(toQt(stringMember(current(), "vtsModelIconName").value()),
                 QStringLiteral("alpha.png"));
        QCOMPARE(hotkeys("").at("availableHotkeys").size(), std::size_t(5));
        // Kept in a variable because the loop runs over a part of it; a temporary would be gone
        // before the first round.
        const Json listed = hotkeys("");
        for (const auto &h : listed.at("availableHotkeys"))
            QVERIFY(h.at("keyCombination").is_array() && h.at("keyCombination").empty());

        QCOMPARE(m_vts.command("load " + kBeta), QStringLiteral("ok"));
        QCOMPARE(toQt(stringMember(current(), "modelName").value()), QStringLiteral("Beta"));
        // A model without an icon reports an empty name, but the member must be there: value()
        // throws when it is missing.
        QCOMPARE(toQt(stringMember(current(), "vtsModelIconName").value()), QString());
        QCOMPARE(hotkeys("").at("availableHotkeys").size(), std::size_t(1));
        // A named model's hotkeys come even when it is not the loaded one.
        const Json alpha = hotkeys("aaaa0000aaaa0000aaaa0000aaaa0001");
        QCOMPARE(alpha.at("availableHotkeys").size(), std::size_t(5));
        // Beta is loaded at this point, so modelLoaded speaks of the model asked about and not of
        // whether there is one at all.
        QCOMPARE(boolMember(alpha, "modelLoaded", true), false);

        QCOMPARE(m_vts.command(QStringLiteral("unload")), QStringLiteral("ok"));
        QCOMPARE(boolMember(current(), "modelLoaded", true), false);
        // Without a model the members stay in the answer and are empty, and the hotkey request
        // gives an empty list, not an error.
        QCOMPARE(toQt(stringMember(current(), "modelID").value()), QString());
        QVERIFY(hotkeys("").at("availableHotkeys").empty());
        QVERIFY(m_vts.command(QStringLiteral("load nope")).startsWith(QLatin1String("error ")));
    }

    // In mode "set" one plugin holds a parameter; others may still add to it.
    void injectedParameterBelongsToOnePlugin() {
        QVERIFY(m_vts.start());
        RawPeer first, second;
        QVERIFY(first.open(url(m_vts.port())));
        QVERIFY(second.open(url(m_vts.port())));
        // The names must differ, as both sessions would otherwise be the same plugin to the
        // simulator.
        QVERIFY(!first.authenticate(QStringLiteral("First Plugin")).isEmpty());
        QVERIFY(!second.authenticate(QStringLiteral("Second Plugin")).isEmpty());
        // Returns the error id, so -1 below means that the value was accepted.
        const auto inject = [](RawPeer &peer, const char *mode) {
            return errorIdOf(peer.request(
                QStringLiteral("InjectParameterDataRequest"),
                {{"mode", mode}, {"parameterValues", {{{"id", "FaceAngleX"}, {"value", 5}}}}}));
        };
        QCOMPARE(inject(first, "set"), -1);
        // The first plugin holds FaceAngleX since its own "set", so a second "set" is refused with
        // 454, while "add" in the next line does not claim the parameter.
        QCOMPARE(inject(second, "set"), 454);
        QCOMPARE(inject(second, "add"), -1);
        first.close();
        // The parameter is free only after the simulator has handled the close. Without this wait
        // the last "set" could overtake it and get 454.
        QVERIFY(waitForDisconnects(m_vts, 1));
        QCOMPARE(inject(second, "set"), -1);
    }

    void controlCommandAnswers_data() {
        QTest::addColumn<bool>("viaSocket");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("answer"); // "error" matches any error text
        // Every row is made twice, because the commands must give the same answers over stdin and
        // over the control socket.
        for (const bool socket : {false, true}) {
            const char *via = socket ? "socket" : "stdin";
            // Returns a pointer because the deduced return type of a lambda would drop the
            // reference that newRow() gives. The prefix, as in "stdin: load", keeps the names of
            // the two sets apart.
            const auto row = [&](const char *name) {
                return &QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(via, name)));
            };
            *row("load") << socket << "load " + kBeta << "ok";
            *row("load unknown") << socket << "load nope"
                                 << "error";
            *row("unload") << socket << "unload"
                           << "ok";
            *row("policy") << socket << "policy never"
                           << "ok";
            *row("bad policy") << socket << "policy maybe"
                               << "error";
            *row("delay") << socket << "delay 20"
                          << "ok";
            *row("revoke") << socket << "revoke"
                           << "ok";
            *row("negative delay") << socket << "delay -5"
                                   << "error";
            *row("effects window") << socket << "effects-window closed"
                                   << "ok";
            *row("unknown") << socket << "dance"
                            << "error";
            *row("missing argument") << socket << "load"
                                     << "error";
        }
    }
    void controlCommandAnswers() {
        QFETCH(bool, viaSocket);
        QFETCH(QString, command);
        QFETCH(QString, answer);
        QTemporaryDir dir;
        // The socket lives in a temporary directory of this row, so a run cannot meet the socket
        // of an earlier one.
        const QString path = dir.filePath(QStringLiteral("control"));
        QVERIFY(m_vts.start(0, {QStringLiteral("--control"), path}));
        QString got;
        if (viaSocket) {
            QLocalSocket socket;
            socket.connectToServer(path);
            QVERIFY(socket.waitForConnected(5000));
            socket.write((command + QLatin1Char('\n')).toUtf8());
            QVERIFY(socket.waitForBytesWritten(5000));
            // Waits for a whole line with the event loop running, since a part of it read too
            // early would cut the answer short.
            QTRY_VERIFY(socket.canReadLine());
            got = QString::fromUtf8(socket.readLine()).trimmed();
        } else {
            got = m_vts.command(command);
        }
        // The wording of an error is left open, but it must begin with "error " and so differs
        // from "<no answer>", which command() gives on a time-out.
        if (answer == QLatin1String("error"))
            QVERIFY2(got.startsWith(QLatin1String("error ")), qPrintable(got));
        else
            QCOMPARE(got, answer);
    }

    void dropAndQuitEndConnections() {
        QVERIFY(m_vts.start());
        RawPeer peer;
        QVERIFY(peer.open(url(m_vts.port())));
        QCOMPARE(m_vts.command(QStringLiteral("drop")), QStringLiteral("ok"));
        QTRY_VERIFY(!peer.isOpen());
        QVERIFY(peer.open(url(m_vts.port()))); // still serving
        // The answer has to be written before the simulator ends, so "quit" is confirmed like any
        // other command.
        QCOMPARE(m_vts.command(QStringLiteral("quit")), QStringLiteral("ok"));
        QTRY_VERIFY(!peer.isOpen());
        QTRY_VERIFY(!m_vts.running());
    }

    // Started with --quit-on-eof (as these tests do), the end of stdin ends the simulator, so a
    // crashed test leaves none behind.
    void endOfInputQuits() {
        QVERIFY(m_vts.start());
        m_vts.closeInput();
        // Takes the event loop that QTRY_VERIFY runs: QProcess learns of the exit there.
        QTRY_VERIFY(!m_vts.running());
    }

    void logMasksTokens() {
        QVERIFY(m_vts.start());
        RawPeer peer;
        QVERIFY(peer.open(url(m_vts.port())));
        const QString token = peer.authenticate();
        QVERIFY(!token.isEmpty());
        // The text never closes its object, so the token cannot be found by parsing and masking a
        // member; it must stay out of the log all the same. Waiting for the answer makes sure that
        // the message has been handled before the log is read.
        peer.sendRaw(QStringLiteral(R"({"authenticationToken": "secret-in-broken-json", )"));

        QFile file(m_vts.logPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Searches the raw bytes, not logLines(), which leaves out lines that do not parse and
        // could hide a token in one of them.
        const QByteArray text = file.readAll();
        QVERIFY(!text.contains(token.toUtf8()));
        QVERIFY(!text.contains("secret-in-broken-json"));
        const auto auth = m_vts.received(QStringLiteral("AuthenticationRequest"));
        QCOMPARE(auth.size(), 1);
        QCOMPARE(stringMember(dataOf(auth.first()), "authenticationToken"),
                 std::optional<std::string>("***"));
        // Every message is one line: the answers are logged as well.
        int answers = 0;
        for (const auto &line : m_vts.logLines())
            answers += stringMember(line, "dir") == "out";
        // Three messages were sent and each is answered: the token request, the authentication and
        // the broken text, which gets an error.
        QCOMPARE(answers, 3);
    }

    // On purpose IPv4 only, so clients that try ::1 first for localhost must fall back.
    void listensOnIpv4LoopbackOnly() {
        QVERIFY(m_vts.start());
        QTcpSocket v4, v6;
        v4.connectToHost(QHostAddress(QHostAddress::LocalHost), m_vts.port());
        // Shows first that the port is being served, so the failure over IPv6 below comes from the
        // address and not from a simulator that is not listening.
        QVERIFY(v4.waitForConnected(5000));
        v6.connectToHost(QHostAddress(QHostAddress::LocalHostIPv6), m_vts.port());
        QVERIFY(!v6.waitForConnected(5000));
        RawPeer peer;
        QVERIFY(peer.open(QStringLiteral("ws://localhost:%1").arg(m_vts.port())));
    }
};

// The demo data shipped with the simulator: the hotkey list it reports must match the model's
// settings file, which the application reads from disk.
class SampleModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Compares the catalog that the simulator loads with the settings file in the Sample folder,
    // entry by entry, and only then starts a simulator to check what it serves. A hotkey added to
    // one of the two files has to be added to the other at the same position.
    void sampleServesAndMatchesItsSettingsFile() {
        const QString dir = QFileInfo(FakeVtsProcess::sampleModels()).absolutePath();
        const Json catalog = FakeVtsProcess::readModels(FakeVtsProcess::sampleModels());
        QVERIFY(catalog.is_object());
        QVERIFY(catalog.at("models").size() >= 2);
        const Json &main = catalog.at("models").at(0);
        // The first model must be the loaded one, because the request at the end names no model
        // and its answer is compared with the hotkeys of `main`.
        QCOMPARE(stringMember(catalog, "loadedModel"), stringMember(main, "modelID"));
        const Json &hotkeys = main.at("hotkeys");
        QVERIFY(hotkeys.size() >= 20);
        QSet<QString> types;
        for (const auto &h : hotkeys)
            types << qs(h.at("type"));
        // The sample must show at least one hotkey of each of these types; further types are
        // allowed.
        for (const char *type :
             {"ToggleExpression", "TriggerAnimation", "ChangeIdleAnimation", "ArtMeshColorPreset",
              "ToggleItemScene", "LoadEffectPreset", "RemoveAllExpressions", "MoveModel"})
            QVERIFY2(types.contains(QLatin1String(type)), type);

        const QString modelDir = dir + QStringLiteral("/Sample");
        // readModels() parses any JSON file, so it serves for the settings file as well. If the
        // file is missing the result is null, and the check below stops the test before at() would
        // throw.
        const Json settings =
            FakeVtsProcess::readModels(modelDir + QLatin1Char('/') + qs(main.at("vtsModelName")));
        QVERIFY(settings.is_object());
        QCOMPARE(qs(settings.at("ModelID")), qs(main.at("modelID")));
        QCOMPARE(qs(settings.at("FileReferences").at("Icon")), qs(main.at("vtsModelIconName")));
        const QImage icon(modelDir + QLatin1Char('/') + qs(main.at("vtsModelIconName")));
        QCOMPARE(icon.size(), QSize(128, 128));

        QSet<QString> folders;
        for (const auto &f : settings.at("FolderInfo").at("HotkeyFolders"))
            folders << qs(f.at("Name"));
        QSet<QString> expressions;
        for (const auto &e : main.at("expressions"))
            expressions << qs(e.at("file"));
        const Json &fileHotkeys = settings.at("Hotkeys");
        // Must come before the loop, which uses one index for both lists.
        QCOMPARE(fileHotkeys.size(), hotkeys.size());
        // Entries are paired by position and not looked up by id, so the order of the two lists
        // has to agree as well.
        for (std::size_t i = 0; i < hotkeys.size(); ++i) {
            const Json &api = hotkeys.at(i);
            const Json &file = fileHotkeys.at(i);
            // The id serves as the failure message, so that a mismatch names the hotkey and not
            // just the line.
            const QByteArray what = QByteArray::fromStdString(api.at("hotkeyID"));
            QVERIFY2(file.at("HotkeyID") == api.at("hotkeyID"), what);
            QVERIFY2(file.at("Name") == api.at("name"), what);
            QVERIFY2(file.at("File") == api.at("file"), what);
            // The one permitted difference: a hotkey with no action has an empty Action in the
            // settings file and is reported as "Unset".
            QVERIFY2(file.at("Action") == api.at("type") ||
                         (file.at("Action") == "" && api.at("type") == "Unset"),
                     what);
            const QString folder = qs(file.at("Folder"));
            // An empty name means that the hotkey is in no folder; any other must be listed in
            // HotkeyFolders.
            QVERIFY2(folder.isEmpty() || folders.contains(folder), what);
            // For this type `file` names an expression, which the catalog has to contain too, or
            // pressing the hotkey could not switch it.
            if (api.at("type") == "ToggleExpression")
                QVERIFY2(expressions.contains(qs(api.at("file"))), what);
        }

        FakeVtsProcess vts;
        // Naming a --model-file keeps start() from adding the test fixture.
        QVERIFY(vts.start(0, {QStringLiteral("--model-file"), FakeVtsProcess::sampleModels()}));
        RawPeer peer;
        QVERIFY(peer.open(url(vts.port())));
        QVERIFY(!peer.authenticate().isEmpty());
        const Json served = dataOf(peer.request(QStringLiteral("HotkeysInCurrentModelRequest")));
        QCOMPARE(served.at("availableHotkeys").size(), hotkeys.size());
    }
};

KUMOPAD_TEST(FakeVtsProtocolTest)
KUMOPAD_TEST(SampleModelTest)
#include "tst_fakevts.moc"
