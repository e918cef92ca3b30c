// The session's events: subscribing after authentication, what a VTube Studio without the Event
// API leaves (the model watch), the three events and what the session does on each, and telling
// the executions of its own triggers from everyone else's.

#include "sessionharness.h"

#include "testmain.h"

#include <QTest>

using namespace kumopad;
using namespace kumopad::testing;
using Reply = FakePeer::Reply;

namespace {

const QString modelLoaded = QStringLiteral("ModelLoadedEvent");
const QString hotkeyTriggered = QStringLiteral("HotkeyTriggeredEvent");
const QString configChanged = QStringLiteral("ModelConfigChangedEvent");

const QStringList allEvents = {modelLoaded, hotkeyTriggered, configChanged};

// What the session reported of its events, in order, as (signal, detail).
struct EventLog {
    QList<QPair<QString, QString>> entries;

    explicit EventLog(VtsClient &session) {
        QObject::connect(&session, &VtsClient::modelLoadedEvent,
                         [this](const vtsapi::ModelLoadedEvent::Data &e) {
                             entries.push_back(
                                 {QStringLiteral("modelLoadedEvent"),
                                  (e.modelLoaded ? "loaded " : "unloaded ") + e.modelId});
                         });
        QObject::connect(&session, &VtsClient::hotkeyTriggered,
                         [this](const vtsapi::HotkeyTriggeredEvent::Data &e, bool own) {
                             entries.push_back({QStringLiteral("hotkeyTriggered"),
                                                e.hotkeyId + (own ? " own" : " other")});
                         });
        QObject::connect(&session, &VtsClient::modelConfigChanged,
                         [this](const vtsapi::ModelConfigChangedEvent::Data &e) {
                             entries.push_back(
                                 {QStringLiteral("modelConfigChanged"),
                                  e.modelId + (e.hotkeyConfigChanged ? " hotkeys" : "")});
                         });
        QObject::connect(&session, &VtsClient::expressionsRead,
                         [this](const QList<vtsapi::ExpressionState::Expression> &list) {
                             QStringList on;
                             for (const auto &e : list)
                                 if (e.active)
                                     on << e.file;
                             entries.push_back({QStringLiteral("expressionsRead"), on.join(',')});
                         });
    }
    QStringList details(const QString &signal) const {
        QStringList out;
        for (const auto &e : entries)
            if (e.first == signal)
                out << e.second;
        return out;
    }
};

Json hotkeyEvent(const QString &id, bool byApi, const QString &action = "TriggerAnimation",
                 bool item = false) {
    return {{"hotkeyID", toStd(id)},         {"hotkeyName", "Wave"},
            {"hotkeyAction", toStd(action)}, {"hotkeyFile", ""},
            {"hotkeyTriggeredByAPI", byApi}, {"modelID", "m1"},
            {"modelName", "Alpha"},          {"isLive2DItem", item}};
}

// A session connected to model m1 with one hotkey, with nothing of the way there remembered.
struct Connected {
    SessionHarness h{QStringLiteral("tok")};
    EventLog log{*h.client};

    explicit Connected(bool eventApi = true) {
        h.peer.eventApi = eventApi;
        h.peer.model = FakePeer::makeModel("m1", "Alpha");
        h.peer.hotkeys = Json::array({{{"hotkeyID", "hk-wave"}, {"name", "Wave"}}});
        h.peer.expressions = Json::array({{{"file", "Smile.exp3.json"}, {"active", true}}});
        h.connectAndSettle();
        h.peer.clearSent();
        h.events.clear();
        log.entries.clear();
    }
};

} // namespace

class VtsEventsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void subscribesToEveryEventOnEachConnection() {
        Connected c;
        QCOMPARE(c.h.client->status(), SessionStatus::Connected);
        QCOMPARE(c.h.client->subscribedEvents(), allEvents);
        QCOMPARE(c.h.peer.subscriptions().size(), 3);
        // A new connection starts without subscriptions: VTube Studio dropped them.
        c.h.peer.closeFromPeer();
        c.h.settle();
        QVERIFY(c.h.client->subscribedEvents().isEmpty());
        c.h.clock.advance(5000);
        QCOMPARE(c.h.client->status(), SessionStatus::Connected);
        QCOMPARE(c.h.peer.sentOf(subscribeReq).size(), 3);
        QCOMPARE(c.h.client->subscribedEvents(), allEvents);
    }

    // Without the Event API: connected as before, nothing said above debug, and the model watch
    // still notices a switch.
    void withoutTheEventApiTheWatchStays() {
        static QStringList loud;
        loud.clear();
        const auto previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &context, const QString &text) {
                if (type != QtDebugMsg && QLatin1String(context.category) == "kumopad.vts")
                    loud << text;
            });
        Connected c(false);
        qInstallMessageHandler(previous);
        QCOMPARE(c.h.client->status(), SessionStatus::Connected);
        QVERIFY(c.h.client->subscribedEvents().isEmpty());
        QVERIFY2(loud.isEmpty(), qPrintable(loud.join('\n')));
        QVERIFY(!c.h.peer.pushEvent(modelLoaded, {{"modelLoaded", true}}));

        c.h.peer.model = FakePeer::makeModel("m2", "Beta");
        c.h.clock.advance(2500);
        QCOMPARE(c.h.client->modelId(), std::optional<QString>("m2"));
    }

    // A load is read at once, also of the model read last (loading it again starts it without
    // expressions); an unload is only reported.
    void modelLoadedEvent_data() {
        QTest::addColumn<QString>("nowLoaded"); // empty: unloaded
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<int>("modelChanges");
        QTest::newRow("another model")
            << "m2" << QStringList{modelReq, hotkeysReq, expressionsReq} << 1;
        QTest::newRow("the same model again")
            << "m1" << QStringList{modelReq, hotkeysReq, expressionsReq} << 1;
        QTest::newRow("unloaded") << "" << QStringList{} << 0;
    }
    void modelLoadedEvent() {
        QFETCH(QString, nowLoaded);
        QFETCH(QStringList, sent);
        QFETCH(int, modelChanges);
        Connected c;
        c.h.peer.model = nowLoaded.isEmpty() ? Json() : FakePeer::makeModel(nowLoaded, "Model");
        QVERIFY(c.h.peer.pushEvent(modelLoaded, {{"modelLoaded", !nowLoaded.isEmpty()},
                                                 {"modelID", toStd(nowLoaded)},
                                                 {"modelName", "Model"}}));
        c.h.settle(); // no time passes: the watch has not ticked
        QCOMPARE(c.h.peer.sentTypes(), sent);
        QCOMPARE(c.h.payloadsOf("modelChanged").size(), modelChanges);
        QCOMPARE(c.log.details("modelLoadedEvent"),
                 QStringList{(nowLoaded.isEmpty() ? "unloaded " : "loaded ") + nowLoaded});
        QCOMPARE(c.log.details("expressionsRead"),
                 nowLoaded.isEmpty() ? QStringList{} : QStringList{"Smile.exp3.json"});
    }

    // Own triggers against everyone else's: whether the event or the answer comes first, a
    // refused trigger, a key press or another plugin's trigger meanwhile, an event long after.
    void ownTriggers_data() {
        QTest::addColumn<int>("answerMs");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QList<int>>("eventMs");     // when each event comes
        QTest::addColumn<QList<bool>>("eventByApi"); // and whether the API sent it
        QTest::addColumn<QStringList>("reported");   // own/other of each, in order
        QTest::newRow("event before answer")
            << 50 << false << QList<int>{10} << QList<bool>{true} << QStringList{"hk-wave own"};
        QTest::newRow("answer before event")
            << 10 << false << QList<int>{50} << QList<bool>{true} << QStringList{"hk-wave own"};
        QTest::newRow("a key press while the trigger waits")
            << 50 << false << QList<int>{10, 20} << QList<bool>{false, true}
            << QStringList{"hk-wave other", "hk-wave own"};
        QTest::newRow("another plugin's trigger after ours came back")
            << 10 << false << QList<int>{20, 30} << QList<bool>{true, true}
            << QStringList{"hk-wave own", "hk-wave other"};
        QTest::newRow("a refused trigger has no event of its own")
            << 10 << true << QList<int>{20} << QList<bool>{true} << QStringList{"hk-wave other"};
        QTest::newRow("an event long after the answer is someone else's")
            << 10 << false << QList<int>{6000} << QList<bool>{true} << QStringList{"hk-wave other"};
    }
    void ownTriggers() {
        QFETCH(int, answerMs);
        QFETCH(bool, refused);
        QFETCH(QList<int>, eventMs);
        QFETCH(QList<bool>, eventByApi);
        QFETCH(QStringList, reported);
        Connected c;
        c.h.peer.on(triggerReq,
                    refused ? Reply::apiError(200, QStringLiteral("HotkeyQueueFull"), answerMs)
                            : Reply::with({{"hotkeyID", "hk-wave"}}, answerMs));
        auto fired = track(c.h.client->triggerHotkey("hk-wave"));
        for (int i = 0; i < eventMs.size(); ++i)
            c.h.peer.pushEvent(hotkeyTriggered, hotkeyEvent("hk-wave", eventByApi[i]), eventMs[i]);
        c.h.clock.advance(7000);
        QVERIFY(fired->has_value());
        QCOMPARE(fired->value().ok(), !refused);
        QCOMPARE(c.log.details("hotkeyTriggered"), reported);
        QCOMPARE(c.h.client->ownTriggersAwaitingEvent(), std::size_t(0));
    }

    // Two own triggers of one hotkey claim two events, not more.
    void twoOwnTriggersClaimTwoEvents() {
        Connected c;
        auto first = track(c.h.client->triggerHotkey("hk-wave"));
        auto second = track(c.h.client->triggerHotkey("hk-wave"));
        for (int i = 0; i < 3; ++i)
            c.h.peer.pushEvent(hotkeyTriggered, hotkeyEvent("hk-wave", true), 10 + i);
        c.h.clock.advance(100);
        QCOMPARE(c.log.details("hotkeyTriggered"),
                 QStringList({"hk-wave own", "hk-wave own", "hk-wave other"}));
    }

    // Only hotkeys that change expressions make the session read the expressions again.
    void expressionStatesAfterHotkeys_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("item");
        QTest::addColumn<bool>("read");
        QTest::newRow("expression") << "ToggleExpression" << false << true;
        QTest::newRow("remove all expressions") << "RemoveAllExpressions" << false << true;
        QTest::newRow("animation") << "TriggerAnimation" << false << false;
        QTest::newRow("an item's expression") << "ToggleExpression" << true << false;
    }
    void expressionStatesAfterHotkeys() {
        QFETCH(QString, action);
        QFETCH(bool, item);
        QFETCH(bool, read);
        Connected c;
        QVERIFY(c.h.peer.pushEvent(hotkeyTriggered, hotkeyEvent("hk-x", false, action, item)));
        c.h.settle();
        QCOMPARE(c.h.peer.sentOf(expressionsReq).size(), read ? 1 : 0);
        QCOMPARE(c.log.details("expressionsRead").size(), read ? 1 : 0);
    }

    // A hotkey change of the model read last reads its list again; other changes, or another
    // model's, read nothing.
    void configChange_data() {
        QTest::addColumn<QString>("modelId");
        QTest::addColumn<bool>("hotkeys");
        QTest::addColumn<bool>("reread");
        QTest::newRow("hotkeys of this model") << "m1" << true << true;
        QTest::newRow("other settings") << "m1" << false << false;
        QTest::newRow("another model") << "m9" << true << false;
    }
    void configChange() {
        QFETCH(QString, modelId);
        QFETCH(bool, hotkeys);
        QFETCH(bool, reread);
        Connected c;
        c.h.peer.hotkeys = Json::array({{{"hotkeyID", "hk-wave"}, {"name", "Big Wave"}}});
        QVERIFY(c.h.peer.pushEvent(configChanged, {{"modelID", toStd(modelId)},
                                                   {"modelName", "Alpha"},
                                                   {"hotkeyConfigChanged", hotkeys}}));
        c.h.settle();
        QCOMPARE(c.log.details("modelConfigChanged").size(), 1);
        QCOMPARE(c.h.peer.sentOf(hotkeysReq).size(), reread ? 1 : 0);
        const auto lists = c.h.payloadsOf("hotkeysLoaded");
        QCOMPARE(lists.size(), reread ? 1 : 0);
        if (reread)
            QCOMPARE(toQt(lists.first()[0]["name"].get<std::string>()), QStringLiteral("Big Wave"));
        QCOMPARE(c.h.payloadsOf("modelChanged").size(), 0); // the same model
    }

    // A list asked before the change and answered after it is dropped for the newer one.
    void anOlderListDoesNotWinOverTheReread() {
        Connected c;
        c.h.peer.on(hotkeysReq, [&](const Json &) {
            const bool first = c.h.peer.sentOf(hotkeysReq).size() == 1;
            return Reply::with(
                {{"availableHotkeys",
                  Json::array({{{"hotkeyID", "hk-wave"}, {"name", first ? "Old" : "New"}}})}},
                first ? 200 : 10);
        });
        c.h.peer.model = FakePeer::makeModel("m1", "Alpha");
        c.h.peer.pushEvent(modelLoaded, {{"modelLoaded", true}, {"modelID", "m1"}});
        c.h.clock.advance(20); // the list is asked, its answer far away
        c.h.peer.pushEvent(configChanged, {{"modelID", "m1"}, {"hotkeyConfigChanged", true}});
        c.h.clock.advance(500);
        const auto lists = c.h.payloadsOf("hotkeysLoaded");
        QCOMPARE(lists.size(), 1);
        QCOMPARE(toQt(lists.first()[0]["name"].get<std::string>()), QStringLiteral("New"));
    }

    // Events are told by their type, whatever requestID they carry; none is taken for an answer.
    void anEventIsNeverTakenForAnAnswer() {
        Connected c;
        c.h.peer.on(modelReq, Reply::never());
        auto pending = track(c.h.client->request<vtsapi::CurrentModel>({}));
        c.h.settle();
        const QString id =
            toQt(c.h.peer.sentOf(modelReq).first().message["requestID"].get<std::string>());
        c.h.peer.push(dumpQt(Json{{"apiName", "VTubeStudioPublicAPI"},
                                  {"apiVersion", "1.0"},
                                  {"requestID", toStd(id)},
                                  {"messageType", "HotkeyTriggeredEvent"},
                                  {"data", hotkeyEvent("hk-wave", false)}}));
        c.h.settle();
        QVERIFY(!pending->has_value());
        QCOMPARE(c.log.details("hotkeyTriggered"), QStringList{"hk-wave other"});
    }
};

KUMOPAD_TEST(VtsEventsTest)
#include "tst_vtsevents.moc"
