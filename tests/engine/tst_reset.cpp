#include "deckfixture.h"
#include "engine/engine.h"

#include "testmain.h"

#include <QTest>

using namespace kumopad;
using namespace kumopad::testing;

namespace {

const QString colourPreset = QStringLiteral("ArtMeshColorPreset");

// Colour presets on and off, a screen overlay, an animation, an expression, a preset that the
// model file names as the colour reset (R) and one whose name carries a reset word (N).
Json resetDeck() {
    return Json::array({
        vtsHotkey("P", "Blush", colourPreset),
        vtsHotkey("Q", "Blue", colourPreset),
        vtsHotkey("O", "Night", "ScreenColorOverlay"),
        vtsHotkey("T", "Dance", "TriggerAnimation"),
        vtsHotkey("E", "Smile", "ToggleExpression", "smile.exp3.json"),
        vtsHotkey("R", "Neutral skin", colourPreset),
        vtsHotkey("N", "RESET Colours", colourPreset),
    });
}

ScheduleStep step(const QString &action, const QString &target, double delay = 0) {
    ScheduleStep s;
    s.action = action;
    s.target = target;
    s.delay = delay;
    return s;
}

// The deck and the engine's runs as a reset finds them.
struct ResetFixture : DeckFixture {
    explicit ResetFixture(const QList<int> &extraPorts = {})
        : DeckFixture(resetDeck(), extraPorts) {
        Combo c;
        c.id = "c1";
        c.members = {"T"};
        c.active = true;
        services().profiles().addCombo(c);
        setOn({"P", "O", "T", "E"});
        store().setState([](State &s) { s.resetColorIds = {"R"}; });
        for (int port : QList<int>{8001} + extraPorts)
            peer(port).expressions =
                Json::array({Json{{"file", "smile.exp3.json"}, {"active", true}},
                             Json{{"file", "angry.exp3.json"}, {"active", false}}});
        h.clearSent();
    }
};

} // namespace

class ResetAllTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requestsPerInstance_data() {
        QTest::addColumn<int>("instances");
        QTest::newRow("none connected") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
    }
    // Each connected instance gets the seven first requests in order, without waiting; the
    // follow-ups leave when the expression and hotkey lists come back. The deck and every combo
    // show off and are saved, whether or not anything was sent.
    void requestsPerInstance() {
        QFETCH(int, instances);
        ResetFixture f(instances == 2 ? QList<int>{8002} : QList<int>{});
        if (instances == 0) {
            const auto all = f.state().instances;
            for (const auto &inst : all)
                f.services().instances().removeInstance(inst.config.id);
            f.h.clearSent();
        }
        Engine engine(f.services());

        engine.resetAllExpressions();
        const QStringList first = {"trigger:P",
                                   "trigger:O",
                                   "ExpressionStateRequest",
                                   "ColorTintRequest",
                                   "HotkeysInCurrentModelRequest",
                                   "trigger:R",
                                   "PostProcessingUpdateRequest",
                                   "ItemUnloadRequest"};
        const QStringList followUps = {"expression:smile.exp3.json:off",
                                       "expression:angry.exp3.json:off", "trigger:N"};
        const QList<int> ports = {8001, 8002};
        for (int i = 0; i < ports.size(); ++i)
            QCOMPARE(f.requests(ports[i]), i < instances ? first : QStringList());
        // Nothing is waited for: the deck is off before any answer arrives.
        QCOMPARE(f.onIds(), QStringList());
        QVERIFY(!f.state().combo("c1")->active);
        QCOMPARE(f.storedEnabled("E"), std::optional<bool>(false));
        QCOMPARE(f.h.config.getModelProfile("m1")->at("combos").at(0).value("active", true), false);

        f.h.settle();
        for (int i = 0; i < ports.size(); ++i)
            QCOMPARE(f.requests(ports[i]), i < instances ? first + followUps : QStringList());
    }

    // Schedules, the perma loop, the scan and the idle motion all stop before the first request
    // leaves, and none of them acts afterwards.
    void stopsEverythingThatRuns() {
        ResetFixture f;
        Engine engine(f.services());
        Schedule s1;
        s1.id = "s1";
        s1.steps = {step("hotkey", "T", 1), step("hotkey", "Q")};
        f.services().profiles().setSchedules({s1});
        Schedule loop;
        loop.steps = {step("gap", "", 0.5), step("hotkey", "E")};
        engine.schedules().setPermaLoop(loop);
        engine.schedules().triggerSchedule("s1");
        engine.schedules().startPermaLoop();
        ScanConfig scan;
        scan.mode = "full";
        scan.autoBlink = false;
        f.services().settings().setScanConfig(scan);
        engine.scanner().startScan();
        f.h.settle(100);
        QCOMPARE(f.state().runningSchedules, QStringList({"s1", "__perma"}));
        QVERIFY(f.state().scanning);
        QVERIFY(engine.motion().running());
        QVERIFY(f.peer().sentOf("InjectParameterDataRequest").size() > 0);
        const int scanToken = f.h.runtime.scanToken;

        f.h.clearSent();
        engine.resetAllExpressions();
        QCOMPARE(f.state().runningSchedules, QStringList());
        QVERIFY(!f.state().scanning);
        QVERIFY(!engine.motion().running());
        QVERIFY(!f.h.runtime.motionRunning);
        QVERIFY(f.h.runtime.scanToken != scanToken);
        QVERIFY(f.h.runtime.scheduleTimers.isEmpty());
        // The resting values go out once, before the reset's own requests.
        QCOMPARE(f.requests().value(0), QStringLiteral("InjectParameterDataRequest"));
        QCOMPARE(f.peer().sentOf("InjectParameterDataRequest").size(), 1);

        f.h.settle();
        f.h.clearSent();
        f.h.settle(20000);
        QCOMPARE(f.requests(), QStringList());
        QCOMPARE(f.onIds(), QStringList());
        QVERIFY(f.state().runningSchedules.isEmpty());
    }

    // A pending auto-revert is not touched: it still fires and sends its trigger.
    void pendingRevertStillFires() {
        ResetFixture f;
        Engine engine(f.services());
        f.edit("Q", [](HotkeyEntry &h) { h.autorevert = 3; });
        auto fired = track(engine.hotkeys().triggerHotkey("Q"));
        f.h.settle();
        QCOMPARE(**fired, FireOutcome::Fired);
        engine.resetAllExpressions();
        f.h.settle();
        f.h.clearSent();
        f.h.settle(3000);
        QCOMPARE(f.requests(), QStringList{"trigger:Q"});
        QCOMPARE(f.onIds(), QStringList());
    }

    // Loading another model stops only the perma loop; a restart of the container stops every
    // run, and a fire still in flight leaves the rebuilt deck alone.
    void modelSwitchAndRestart() {
        ResetFixture f;
        Engine engine(f.services());
        Schedule s1;
        s1.id = "s1";
        s1.steps = {step("gap", "", 60)};
        f.services().profiles().setSchedules({s1});
        Schedule loop;
        loop.steps = {step("gap", "", 60)};
        engine.schedules().setPermaLoop(loop);
        engine.schedules().startPermaLoop();
        engine.schedules().triggerSchedule("s1");
        QCOMPARE(f.state().runningSchedules, QStringList({"__perma", "s1"}));
        f.services().instances()._onInstanceModelChanged(8001, "m2", "Other");
        QCOMPARE(f.state().runningSchedules, QStringList{"s1"});

        f.services().instances()._onInstanceModelChanged(8001, "m1", "Hiyori Model");
        f.setOn({});
        f.services().profiles().saveCurrentProfile();
        f.peer().on("HotkeyTriggerRequest", FakePeer::Reply::with(Json::object(), 50));
        // No expression is on in VTube Studio: the rebuilt deck reads them all off, so only the
        // fire in flight could turn anything on.
        f.peer().expressions = Json::array();
        auto fired = track(engine.hotkeys().triggerHotkey("Q"));
        f.store().restart();
        QCOMPARE(f.state().runningSchedules, QStringList());
        f.h.settle(12000); // the old session's request runs into its time-out
        QVERIFY(fired->has_value());
        QCOMPARE(**fired, FireOutcome::NotDelivered);
        QCOMPARE(f.state().currentModelId, std::optional<QString>("m1"));
        QCOMPARE(f.onIds(), QStringList());
        QCOMPARE(f.storedEnabled("Q"), std::optional<bool>(false));
    }
};

KUMOPAD_TEST(ResetAllTest)
#include "tst_reset.moc"
