/*
 * Checks the requests that VtsClient operations put on the wire and what callers get back, played
 * against the fake peer of a SessionHarness. Apart from the table check, a test connects with a
 * token, has the handshake forgotten, calls one operation and then reads the messages the peer
 * recorded. Requests are recorded during the call itself, so they can be compared before settle
 * lets answers arrive. Rules set with peer.on replace the peer's usual reply for one message type
 * and must be in place before the request they are meant for. The clock of the harness moves only
 * when a test advances it, which makes delayed answers exact.
 */
#include "sessionharness.h"

#include "testmain.h"

#include <QTest>

using namespace kumopad;
using namespace kumopad::testing;
using Reply = FakePeer::Reply;

// Starts one operation on a session; its task runs on by itself.
using Operation = std::function<void(VtsClient &)>;
using StatusOperation = std::function<QCoro::Task<VtsStatus>(VtsClient &)>;
// Test columns hold their values by meta type, so both function types are declared to Qt here. The
// macro has to stand in the global namespace, which is why the aliases are not in the unnamed one.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(StatusOperation)

namespace {

// Set up the peer's model before calling this if the session should know it, since the model is
// read on the way to Connected. Clearing afterwards is what lets tests take sent().first() as the
// operation's own request.
void connectWithToken(SessionHarness &h) {
    h.connectAndSettle();
    QCOMPARE(h.client->status(), SessionStatus::Connected);
    h.peer.clearSent();
    h.events.clear();
}

Json hotkey(const char *id, const char *name, const char *type) {
    return {{"name", name}, {"type", type}, {"file", ""}, {"hotkeyID", id}};
}

} // namespace

// The argument only carries its type: the pack M is deduced from it and each message's static name
// is expanded in list order.
template <class... M> QStringList namesOf(vtsapi::MessageList<M...>) {
    return {QString::fromLatin1(M::name)...};
}

class VtsRequestsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One entry per message: every name is a request's and none is listed twice.
    void theTableNamesEachRequestOnce() {
        const QStringList names = namesOf(vtsapi::Messages{});
        // A set drops duplicates, so a name listed twice makes it smaller than the list.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
        for (const QString &name : names)
            QVERIFY2(name.endsWith(QLatin1String("Request")), qPrintable(name));
    }

    // The expected data is compared as text, so the order of the members and the form of the
    // numbers count: a fade time left out must appear as 0.0, not 0. Each lambda is wrapped in
    // Operation because a column accepts only its declared type.
    void requestData_data() {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("messageType");
        QTest::addColumn<QString>("data");

        QTest::newRow("triggerHotkey")
            << Operation([](VtsClient &c) { c.triggerHotkey("hk-1"); }) << "HotkeyTriggerRequest"
            << R"({"hotkeyID":"hk-1"})";
        QTest::newRow("setExpressionActive without fade time")
            << Operation([](VtsClient &c) { c.setExpressionActive("smile.exp3.json", true); })
            << "ExpressionActivationRequest"
            << R"({"expressionFile":"smile.exp3.json","active":true,"fadeTime":0.0})";
        QTest::newRow("setExpressionActive with fade time")
            << Operation([](VtsClient &c) { c.setExpressionActive("a.exp3.json", false, 0.5); })
            << "ExpressionActivationRequest"
            << R"({"expressionFile":"a.exp3.json","active":false,"fadeTime":0.5})";
        // Only the first message is compared here; the activations that follow the state answer
        // have their own test below.
        QTest::newRow("deactivateAllExpressions asks for the state first")
            << Operation([](VtsClient &c) { c.deactivateAllExpressions(); })
            << "ExpressionStateRequest"
            << R"({"details":true,"expressionFile":""})";
        QTest::newRow("resetColorTint")
            << Operation([](VtsClient &c) { c.resetColorTint(); }) << "ColorTintRequest"
            << R"({"colorTint":{"colorR":255,"colorG":255,"colorB":255,"colorA":255,)"
               R"("mixWithSceneLightingColor":0},"artMeshMatcher":{"tintAll":true}})";
        QTest::newRow("resetPostProcessing")
            << Operation([](VtsClient &c) { c.resetPostProcessing(); })
            << "PostProcessingUpdateRequest"
            << R"({"postProcessingOn":false,"setPostProcessingPreset":false,"presetToSet":"",)"
               R"("postProcessingFadeTime":0.3,"setAllOtherValuesToDefault":true,)"
               R"("postProcessingValues":[]})";
        QTest::newRow("unloadAllItems")
            << Operation([](VtsClient &c) { c.unloadAllItems(); }) << "ItemUnloadRequest"
            << R"({"unloadAllInScene":true,"unloadAllLoadedByThisPlugin":false,)"
               R"("allowUnloadingItemsLoadedByUserOrOtherPlugins":true,"instanceIDs":[],)"
               R"("fileNames":[]})";
        QTest::newRow("injectParameterData, face found by default")
            << Operation([](VtsClient &c) {
                   c.injectParameterData({{"FaceAngleX", 12.5}, {"MouthSmile", 1}});
               })
            << "InjectParameterDataRequest"
            << R"({"faceFound":true,"mode":"set","parameterValues":[)"
               R"({"id":"FaceAngleX","value":12.5},{"id":"MouthSmile","value":1.0}]})";
        // Limits are one million either way: 2e6 becomes 1000000.0, -3e6 becomes -1000000.0, and
        // NaN, which JSON cannot express, becomes 0.0. The explicit false also shows that
        // faceFound is passed on.
        QTest::newRow("injectParameterData keeps values in the accepted range")
            << Operation([](VtsClient &c) {
                   c.injectParameterData({{"A", 2e6}, {"B", -3e6}, {"C", qQNaN()}}, false);
               })
            << "InjectParameterDataRequest"
            << R"({"faceFound":false,"mode":"set","parameterValues":[)"
               R"({"id":"A","value":1000000.0},{"id":"B","value":-1000000.0},)"
               R"({"id":"C","value":0.0}]})";
        QTest::newRow("getHotkeys without a model")
            << Operation([](VtsClient &c) { c.getHotkeys(); }) << "HotkeysInCurrentModelRequest"
            << R"({"modelID":""})";
    }

    void requestData() {
        QFETCH(Operation, operation);
        QFETCH(QString, messageType);
        QFETCH(QString, data);
        SessionHarness h(QStringLiteral("tok"));
        connectWithToken(h); // no model loaded
        operation(*h.client);
        // Checked before settle: the request must already be out when the call returns. It also
        // guards first() against an empty list.
        QVERIFY(!h.peer.sent().isEmpty());
        QCOMPARE(h.peer.sent().first().type(), messageType);
        QCOMPARE(dumpQt(h.peer.sent().first().data()), data);
        // Lets the operation, whose task nobody holds, take its answer while the session still
        // exists.
        h.settle();
    }

    void statusOperationsReportTheirOutcome_data() {
        QTest::addColumn<StatusOperation>("operation");
        QTest::addColumn<QString>("messageType");
        // Taking the operation as a StatusOperation parameter converts each lambda to the column's
        // exact type, which streaming a bare lambda into the row would not do.
        const auto row = [](const char *name, StatusOperation op, const char *type) {
            QTest::newRow(name) << op << QString::fromLatin1(type);
        };
        row(
            "triggerHotkey", [](VtsClient &c) { return c.triggerHotkey("h"); },
            "HotkeyTriggerRequest");
        row(
            "setExpressionActive", [](VtsClient &c) { return c.setExpressionActive("e", true); },
            "ExpressionActivationRequest");
        row(
            "resetColorTint", [](VtsClient &c) { return c.resetColorTint(); }, "ColorTintRequest");
        row(
            "resetPostProcessing", [](VtsClient &c) { return c.resetPostProcessing(); },
            "PostProcessingUpdateRequest");
        row(
            "unloadAllItems", [](VtsClient &c) { return c.unloadAllItems(); }, "ItemUnloadRequest");
        row(
            "injectParameterData",
            [](VtsClient &c) {
                return c.injectParameterData({{"FaceAngleX", 1}});
            },
            "InjectParameterDataRequest");
    }

    void statusOperationsReportTheirOutcome() {
        QFETCH(StatusOperation, operation);
        QFETCH(QString, messageType);
        SessionHarness h(QStringLiteral("tok"));
        connectWithToken(h);
        // The same operation runs twice on one session. The first request leaves before the error
        // rule is set and gets the peer's usual answer; the second leaves after it and is refused.
        auto ok = track(operation(*h.client));
        h.peer.on(messageType, Reply::apiError(1, std::nullopt));
        auto refused = track(operation(*h.client));
        h.settle();
        QVERIFY(ok->has_value() && ok->value().ok());
        QVERIFY(refused->has_value());
        // The refusal carries code 1 and no message, so the session has to supply the text itself,
        // for example "VTS API error: HotkeyTriggerRequest".
        QCOMPARE(refused->value().error(), (VtsError{1, "VTS API error: " + messageType}));
    }

    void getHotkeysReadsTheList_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("list") << "" << QStringList{"h1", "h2"};
        QTest::newRow("missing list") << "no list" << QStringList{};
        QTest::newRow("list not an array") << "not array" << QStringList{};
        QTest::newRow("request fails") << "error" << QStringList{};
    }

    void getHotkeysReadsTheList() {
        QFETCH(QString, scenario);
        QFETCH(QStringList, ids);
        SessionHarness h(QStringLiteral("tok"));
        // Has to precede connecting: the session then knows m1 and getHotkeys asks for that model
        // by its ID.
        h.peer.model = FakePeer::makeModel("m1", "Alpha");
        connectWithToken(h);
        // The 7 is not an object; it must be skipped without losing h2 behind it, so the ids are
        // still h1 and h2.
        h.peer.hotkeys = Json::array({hotkey("h1", "Smile", "ToggleExpression"), 7,
                                      hotkey("h2", "Wave", "TriggerAnimation")});
        if (scenario == "no list")
            h.peer.on("HotkeysInCurrentModelRequest", Reply::with({{"modelLoaded", true}}));
        else if (scenario == "not array")
            h.peer.on("HotkeysInCurrentModelRequest", Reply::with({{"availableHotkeys", "x"}}));
        else if (scenario == "error")
            h.peer.on("HotkeysInCurrentModelRequest", Reply::apiError(152, "no such model"));
        auto list = track(h.client->getHotkeys());
        h.settle();
        // A value is expected in every row: a failed request ends in an empty list, just like a
        // missing or malformed one.
        QVERIFY(list->has_value());
        QStringList got;
        for (const auto &hk : list->value())
            got << hk.hotkeyID;
        QCOMPARE(got, ids);
        if (!ids.isEmpty())
            QCOMPARE(list->value().first().name, QStringLiteral("Smile"));
        QCOMPARE(dumpQt(h.peer.sent().first().data()), R"({"modelID":"m1"})");
    }

    void deactivateAllExpressionsSwitchesEveryOneOff_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("three expressions")
            << "" << QStringList{"a.exp3.json", "b.exp3.json", "c.exp3.json"};
        QTest::newRow("one activation fails")
            << "one fails" << QStringList{"a.exp3.json", "b.exp3.json", "c.exp3.json"};
        QTest::newRow("no expressions member") << "no list" << QStringList{};
        QTest::newRow("state request fails") << "state fails" << QStringList{};
    }

    void deactivateAllExpressionsSwitchesEveryOneOff() {
        QFETCH(QString, scenario);
        QFETCH(QStringList, files);
        SessionHarness h(QStringLiteral("tok"));
        connectWithToken(h);
        h.peer.expressions = Json::array();
        for (const char *f : {"a.exp3.json", "b.exp3.json", "c.exp3.json"})
            h.peer.expressions.push_back({{"name", "x"},
                                          {"file", f},
                                          {"active", true},
                                          {"deactivateWhenKeyIsLetGo", false}});
        if (scenario == "no list")
            h.peer.on("ExpressionStateRequest", Reply::with({{"modelLoaded", true}}));
        else if (scenario == "state fails")
            h.peer.on("ExpressionStateRequest", Reply::apiError(1, "busy"));
        // Counts activation requests as they reach the peer and sets their delays: 100, 200 and
        // 300 ms. In the failing row the second is refused after 100 ms instead, so the last
        // answer still comes at 300 ms and an early failure must not end the wait.
        int answered = 0;
        h.peer.on("ExpressionActivationRequest", [&](const Json &) {
            ++answered;
            if (answered == 2 && scenario == "one fails")
                return Reply::apiError(1, "no such expression", 100);
            return Reply::with(Json::object(), 100 * answered);
        });
        auto done = track(h.client->deactivateAllExpressions());
        h.settle();
        const auto sent = h.peer.sentOf("ExpressionActivationRequest");
        QStringList got;
        for (const auto &s : sent) {
            got << toQt(s.data()["expressionFile"].get<std::string>());
            // Cuts off the first member, the file name, which differs per request; the rest must
            // be the same for all three.
            QCOMPARE(dumpQt(s.data()).section(',', 1), R"("active":false,"fadeTime":0.0})");
        }
        QCOMPARE(got, files); // all on the wire before any answer
        // One state request plus one activation per file: 4 messages with three files, 1 when the
        // state gave no list.
        QCOMPARE(h.peer.sent().size(), 1 + files.size());
        // The operation may finish only with its slowest answer, so it is still pending at 299 ms
        // and done at 300. Without files there is nothing to wait for, and it must be done after
        // settle alone.
        if (!files.isEmpty()) {
            h.clock.advance(299);
            QVERIFY(!*done);
            h.clock.advance(1);
        }
        QVERIFY(*done);
    }
};

KUMOPAD_TEST(VtsRequestsTest)
#include "tst_vtsrequests.moc"
