// Each instance's own hotkey state: how reports of several instances settle into the deck's
// on/off and its mixed state, and the instance manager turning what VTube Studio reports by
// itself (executed hotkeys, active expressions, unloaded models) into them.

#include "storeharness.h"

#include "state/instanceservice.h"
#include "state/profileservice.h"
#include "vts/vtsclient.h"

#include "testmain.h"

#include <QTest>

using namespace kumopad;
using namespace kumopad::testing;

namespace {

// One report: an instance says the hotkey is on or off; or (port negative) the instance on
// -port leaves (disconnected).
struct Report {
    int port;
    bool on = false;
};

InstanceState instance(int port, const QString &model) {
    InstanceState i;
    i.config.port = port;
    i.status = SessionStatus::Connected;
    i.modelId = model;
    return i;
}

const Json deckHotkeys =
    Json::array({vtsHotkey("wave", "Wave", "TriggerAnimation"),
                 vtsHotkey("smile", "Smile", "ToggleExpression", "Smile.exp3.json"),
                 vtsHotkey("tears", "Tears", "ToggleExpression", "expressions/TEARS.exp3.json")});

} // namespace

Q_DECLARE_METATYPE(QList<Report>)

class InstanceStatesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reportsSettle_data() {
        QTest::addColumn<QString>("secondModel"); // the second instance's model; empty: none
        QTest::addColumn<bool>("deckOn");
        QTest::addColumn<QList<Report>>("reports");
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("mixed");
        QTest::addColumn<int>("kept"); // reports still held by the instances

        QTest::newRow("one instance")
            << "" << false << QList<Report>{{8001, true}} << true << false << 0;
        QTest::newRow("one instance, as the deck is")
            << "" << true << QList<Report>{{8001, true}} << true << false << 0;
        QTest::newRow("two disagree")
            << "m1" << false << QList<Report>{{8001, true}} << false << true << 1;
        QTest::newRow("two disagree the other way")
            << "m1" << true << QList<Report>{{8002, false}} << true << true << 1;
        QTest::newRow("the other one follows")
            << "m1" << false << QList<Report>{{8001, true}, {8002, true}} << true << false << 0;
        QTest::newRow("back where the deck was")
            << "m1" << false << QList<Report>{{8001, true}, {8001, false}} << false << false << 0;
        QTest::newRow("the one that disagreed leaves")
            << "m1" << false << QList<Report>{{8001, true}, {-8002}} << true << false << 0;
        QTest::newRow("the one that reported leaves")
            << "m1" << false << QList<Report>{{8001, true}, {-8001}} << false << false << 0;
        QTest::newRow("another model does not count")
            << "m2" << false << QList<Report>{{8001, true}} << true << false << 0;
        QTest::newRow("a report of another model's instance is dropped")
            << "m2" << false << QList<Report>{{8002, true}} << false << false << 0;
    }
    void reportsSettle() {
        QFETCH(QString, secondModel);
        QFETCH(bool, deckOn);
        QFETCH(QList<Report>, reports);
        QFETCH(bool, on);
        QFETCH(bool, mixed);
        QFETCH(int, kept);
        State s;
        s.currentModelId = QStringLiteral("m1");
        s.instances << instance(8001, "m1");
        if (!secondModel.isEmpty())
            s.instances << instance(8002, secondModel);
        HotkeyEntry h;
        h.id = QStringLiteral("h");
        h.enabled = deckOn;
        s.hotkeys << h;
        for (const Report &r : reports) {
            if (r.port < 0) {
                for (auto &i : s.instances)
                    if (i.config.port == -r.port)
                        i.status = SessionStatus::Disconnected;
                settleInstanceHotkeys(s);
            } else {
                reportInstanceHotkeys(s, r.port, {{QStringLiteral("h"), r.on}});
            }
        }
        QCOMPARE(s.hotkeys[0].enabled, on);
        QCOMPARE(s.hotkeys[0].mixed, mixed);
        int held = 0;
        for (const auto &i : s.instances)
            held += int(i.hotkeyOn.size());
        QCOMPARE(held, kept);
    }

    // A key press at VTube Studio flips the deck like a press in Kumopad, but no rule of the
    // deck stops it or follows from it, and nothing is sent; the change is saved.
    void anExecutionElsewhereFlipsWithoutRules() {
        StoreHarness h;
        h.startConnected(deckHotkeys);
        h.store->setState([&](State &s) {
            for (auto &hk : s.hotkeys)
                if (hk.id == QLatin1String("wave")) {
                    hk.locked = true;
                    hk.cooldown = 5;
                }
            ExclusiveGroup g;
            g.id = QStringLiteral("g");
            g.members = {QStringLiteral("wave"), QStringLiteral("smile")};
            s.exclusiveGroups = {g};
            for (auto &hk : s.hotkeys)
                hk.enabled = hk.id == QLatin1String("smile");
        });
        h.clearSent();
        QVERIFY(h.peers.at(8001).pushEvent("HotkeyTriggeredEvent",
                                           hotkeyTriggeredEvent("wave", "TriggerAnimation")));
        h.settle();
        const HotkeyEntry *wave = h.store->state().hotkey("wave");
        QVERIFY(wave->enabled);
        QVERIFY(!wave->cooldownUntil);
        QVERIFY(h.store->state().hotkey("smile")->enabled); // the group did not act
        QVERIFY(h.peers.at(8001).sentOf("HotkeyTriggerRequest").isEmpty());
        const auto stored = h.config.getModelProfile("m1");
        QVERIFY(stored);
        QCOMPARE((*stored)["hotkey_meta"]["wave"].value("enabled", false), true);

        // And again: off.
        h.peers.at(8001).pushEvent("HotkeyTriggeredEvent",
                                   hotkeyTriggeredEvent("wave", "TriggerAnimation"));
        h.settle();
        QVERIFY(!h.store->state().hotkey("wave")->enabled);
    }

    // Expression hotkeys do not flip on the event: they take what the expression states say.
    void expressionHotkeysFollowTheExpressions() {
        StoreHarness h;
        h.peer(8001).expressions = Json::array({{{"file", "Smile.exp3.json"}, {"active", true}},
                                                {{"file", "TEARS.exp3.json"}, {"active", true}}});
        h.startConnected(deckHotkeys);
        // Read at the start: both on, the second matched by its file name alone.
        QVERIFY(h.store->state().hotkey("smile")->enabled);
        QVERIFY(h.store->state().hotkey("tears")->enabled);

        // The user switches Smile off at VTube Studio; the event alone flips nothing, the read
        // after it does.
        h.peers.at(8001).expressions =
            Json::array({{{"file", "Smile.exp3.json"}, {"active", false}},
                         {{"file", "TEARS.exp3.json"}, {"active", true}}});
        h.peers.at(8001).on("ExpressionStateRequest", FakePeer::Reply::never());
        h.peers.at(8001).pushEvent("HotkeyTriggeredEvent",
                                   hotkeyTriggeredEvent("smile", "ToggleExpression"));
        h.settle();
        QVERIFY(h.store->state().hotkey("smile")->enabled);
        h.peers.at(8001).clearScript("ExpressionStateRequest");
        h.peers.at(8001).pushEvent("HotkeyTriggeredEvent",
                                   hotkeyTriggeredEvent("smile", "ToggleExpression"));
        h.settle();
        QVERIFY(!h.store->state().hotkey("smile")->enabled);
        QVERIFY(h.store->state().hotkey("tears")->enabled);

        // The model is unloaded: its expressions go with it.
        h.peers.at(8001).pushEvent("ModelLoadedEvent", {{"modelLoaded", false}, {"modelID", "m1"}});
        h.settle();
        QVERIFY(!h.store->state().hotkey("tears")->enabled);
    }

    // An item's hotkey, another model's and one the deck does not hold are not the deck's to
    // flip.
    void executionsThatAreNotTheDecks_data() {
        QTest::addColumn<Json>("event");
        Json item = hotkeyTriggeredEvent("wave", "TriggerAnimation");
        item["isLive2DItem"] = true;
        Json other = hotkeyTriggeredEvent("wave", "TriggerAnimation");
        other["modelID"] = "m9";
        Json unknown = hotkeyTriggeredEvent("nope", "TriggerAnimation");
        QTest::newRow("an item's hotkey") << item;
        QTest::newRow("another model's") << other;
        QTest::newRow("a hotkey the deck does not hold") << unknown;
    }
    void executionsThatAreNotTheDecks() {
        QFETCH(Json, event);
        StoreHarness h;
        h.startConnected(deckHotkeys);
        const QList<HotkeyEntry> before = h.store->state().hotkeys;
        h.peers.at(8001).pushEvent("HotkeyTriggeredEvent", event);
        h.settle();
        QCOMPARE(h.store->state().hotkeys, before);
    }

    // Two windows: one has the expression on, the other off; the deck says so until they
    // agree, or the one that disagreed goes.
    void twoWindowsDisagree() {
        StoreHarness h;
        h.startConnected(deckHotkeys, {8002});
        QCOMPARE(h.services->instances().connectedSessions().size(), 2);
        QVERIFY(!h.store->state().hotkey("wave")->mixed);
        h.peers.at(8002).pushEvent("HotkeyTriggeredEvent",
                                   hotkeyTriggeredEvent("wave", "TriggerAnimation"));
        h.settle();
        QVERIFY(h.store->state().hotkey("wave")->mixed);
        QVERIFY(!h.store->state().hotkey("wave")->enabled);
        // The list read again after a settings change rebuilds the deck: still mixed.
        h.peers.at(8001).pushEvent("ModelConfigChangedEvent",
                                   {{"modelID", "m1"}, {"hotkeyConfigChanged", true}});
        h.settle();
        QCOMPARE(h.peers.at(8001).sentOf("HotkeysInCurrentModelRequest").size(), 2);
        QVERIFY(h.store->state().hotkey("wave")->mixed);
        h.peers.at(8002).closeFromPeer();
        h.settle();
        // Only the first remains, and it never changed.
        QVERIFY(!h.store->state().hotkey("wave")->mixed);
        QVERIFY(!h.store->state().hotkey("wave")->enabled);
    }
};

KUMOPAD_TEST(InstanceStatesTest)
#include "tst_instancestates.moc"
