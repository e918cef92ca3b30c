// Presses against what the instances report themselves: a mixed hotkey is brought on
// everywhere, and Kumopad's own trigger coming back as an event is counted once.

#include "deckfixture.h"

#include "engine/hotkeyengine.h"
#include "state/instanceservice.h"

#include "testmain.h"

using namespace kumopad;
using namespace kumopad::testing;

namespace {

const Json deck = Json::array({vtsHotkey("wave", "Wave", "TriggerAnimation"),
                               vtsHotkey("smile", "Smile", "ToggleExpression", "Smile.exp3.json")});

} // namespace

class InstancePressTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // On in the second window only: a press triggers the first (where it is off) and leaves the
    // second alone; an expression is set on in both instead of toggled.
    void aMixedHotkeyIsTurnedOnEverywhere_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        QTest::newRow("a toggle") << "wave" << QStringList{"trigger:wave"} << QStringList{};
        QTest::newRow("an expression") << "smile" << QStringList{"expression:Smile.exp3.json:on"}
                                       << QStringList{"expression:Smile.exp3.json:on"};
    }
    void aMixedHotkeyIsTurnedOnEverywhere() {
        QFETCH(QString, id);
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        DeckFixture f(deck, {8002});
        HotkeyEngine engine(f.services());
        f.store().setState([&](State &s) { reportInstanceHotkeys(s, 8002, {{id, true}}); });
        QVERIFY(f.hotkey(id).mixed);
        QVERIFY(!f.hotkey(id).enabled);
        f.h.clearSent();

        auto fired = track(engine.triggerHotkey(id));
        f.h.settle();
        QCOMPARE(**fired, FireOutcome::Fired);
        const auto actions = [&](int port) {
            QStringList out;
            for (const QString &r : f.requests(port))
                if (r.startsWith("trigger:") || r.startsWith("expression:"))
                    out << r;
            return out;
        };
        QCOMPARE(actions(8001), first);
        QCOMPARE(actions(8002), second);
        QVERIFY(f.hotkey(id).enabled);
        QVERIFY(!f.hotkey(id).mixed);
        QCOMPARE(f.storedEnabled(id), std::optional<bool>(true));

        // Not mixed any more: the next press toggles both off, as before.
        f.h.clearSent();
        fired = track(engine.triggerHotkey(id));
        f.h.settle();
        QCOMPARE(actions(8001), QStringList{"trigger:" + id});
        QCOMPARE(actions(8002), QStringList{"trigger:" + id});
        QVERIFY(!f.hotkey(id).enabled);
    }

    // A combo sets its expressions in every instance: a mixed expression member agrees after.
    void aComboSettlesAMixedExpression() {
        DeckFixture f(deck, {8002});
        HotkeyEngine engine(f.services());
        Combo c;
        c.id = "c1";
        c.members = {"smile"};
        f.services().profiles().addCombo(c);
        f.store().setState([&](State &s) { reportInstanceHotkeys(s, 8002, {{"smile", true}}); });
        QVERIFY(f.hotkey("smile").mixed);
        auto switched = track(engine.toggleCombo("c1"));
        f.h.settle();
        QVERIFY(switched->has_value());
        QVERIFY(f.hotkey("smile").enabled);
        QVERIFY(!f.hotkey("smile").mixed);
    }

    // The execution event of Kumopad's own trigger does not flip the deck a second time,
    // whether it comes before or after the answer.
    void anOwnTriggerIsCountedOnce_data() {
        QTest::addColumn<int>("answerMs");
        QTest::addColumn<int>("eventMs");
        QTest::newRow("event first") << 20 << 10;
        QTest::newRow("answer first") << 10 << 20;
    }
    void anOwnTriggerIsCountedOnce() {
        QFETCH(int, answerMs);
        QFETCH(int, eventMs);
        DeckFixture f(deck);
        HotkeyEngine engine(f.services());
        FakePeer &peer = f.peer();
        peer.on("HotkeyTriggerRequest", [&](const Json &request) {
            peer.pushEvent(
                "HotkeyTriggeredEvent",
                hotkeyTriggeredEvent(toQt(request["data"]["hotkeyID"].get<std::string>()),
                                     "TriggerAnimation", true),
                eventMs);
            return FakePeer::Reply::with({{"hotkeyID", "wave"}}, answerMs);
        });
        for (const bool on : {true, false}) {
            auto fired = track(engine.triggerHotkey("wave"));
            f.h.settle(100);
            QCOMPARE(**fired, FireOutcome::Fired);
            QCOMPARE(f.hotkey("wave").enabled, on);
        }
        // Someone else's trigger of it still counts.
        peer.pushEvent("HotkeyTriggeredEvent",
                       hotkeyTriggeredEvent("wave", "TriggerAnimation", true));
        f.h.settle();
        QVERIFY(f.hotkey("wave").enabled);
    }
};

KUMOPAD_TEST(InstancePressTest)
#include "tst_instancepress.moc"
