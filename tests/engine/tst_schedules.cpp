/*
 * Tests how a schedule runner plays lists of steps on a virtual clock: when steps fire, when runs
 * end, and what stopping, restarting, editing or switching models does to a run. A typical test
 * saves schedules through the profiles service, triggers one, advances time with runTo and
 * compares two logs, one of triggers sent and one of ids that left runningSchedules. The expected
 * times are exact, and a pass closes 60 ms after its last step is due, so that margin shows up in
 * both repeats and endings. Pending work is tied to a per-schedule run token and to the timers
 * kept in the runtime, which several tests inspect directly.
 */
#include "engine/hotkeyengine.h"
#include "engine/schedulerunner.h"
#include "storeharness.h"
#include "testmain.h"

#include <QTest>

#include <memory>

// Test data columns look their type up in Qt's meta-type system, and columns below hold step lists
// and fire outcomes. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(QList<kumopad::ScheduleStep>)
Q_DECLARE_METATYPE(kumopad::FireOutcome)

using namespace kumopad;
using namespace kumopad::testing;

namespace {

// The delay is waited out before the step itself fires, and a missing unit counts as seconds: the
// older-delays rows expect a hotkey step with delay 2 and no unit at 2000 ms.
ScheduleStep step(const QString &action, const QString &target, double delay = 0,
                  const std::optional<QString> &unit = std::nullopt,
                  const QString &mode = QStringLiteral("toggle")) {
    ScheduleStep s;
    s.action = action;
    s.target = target;
    s.mode = mode;
    s.delay = delay;
    s.unit = unit;
    return s;
}

// The mode decides between toggling and setting a state, so the same step may send nothing: "set
// on" skips a hotkey that is already on.
ScheduleStep hotkeyStep(const QString &id, const QString &mode = QStringLiteral("toggle")) {
    return step(QStringLiteral("hotkey"), id, 0, std::nullopt, mode);
}

// A gap fires nothing but pushes back what follows it in the pass. As the last step it still
// lengthens the pass: A followed by gap(1) ends at 1000 + 60 = 1060 ms.
ScheduleStep gap(double delay, const QString &unit = QStringLiteral("s")) {
    return step(QStringLiteral("gap"), QString(), delay, unit);
}

// With playMode "times", times is the number of passes. With "loop" it sets no limit, so a loop
// built with times 1 still repeats. The id doubles as the name.
Schedule schedule(const QString &id, const QList<ScheduleStep> &steps, double times = 1,
                  const QString &playMode = QStringLiteral("times")) {
    Schedule s;
    s.id = id;
    s.name = id;
    s.playMode = playMode;
    s.times = times;
    s.steps = steps;
    return s;
}

// A connected instance serving hotkeys A to D, with the runner and the hotkey rules it fires
// through. Every trigger that reaches VTube Studio is logged as "<ms since start> <hotkey id>",
// at the moment it is sent; the times schedules leave runningSchedules are logged the same way.
struct Fixture {
    // Declared first, so it is destroyed last and outlives the members below that hold references
    // into it.
    StoreHarness h;
    std::unique_ptr<HotkeyEngine> hotkeys;
    std::unique_ptr<ScheduleRunner> runner;
    // Keeps the state subscriber below attached. It writes to the left log, so it has to be
    // dropped while that log still exists.
    std::shared_ptr<void> subscription;
    QStringList fired;
    QStringList left;
    // Virtual milliseconds the fake peer waits before answering a trigger. It is read at each
    // request, so a test can set it after the fixture is built.
    qint64 replyDelayMs = 0;
    qint64 t0 = 0;

    Fixture() {
        h.startConnected(Json::array(
            {vtsHotkey("A", "A"), vtsHotkey("B", "B"), vtsHotkey("C", "C"), vtsHotkey("D", "D")}));
        // Logs on arrival of the request, before the delayed reply, so the logged time is the
        // sending time even when replyDelayMs is 3000.
        h.peers.at(8001).on(QStringLiteral("HotkeyTriggerRequest"), [this](const Json &request) {
            const std::string id = request.at("data").value("hotkeyID", "");
            fired << QStringLiteral("%1 %2").arg(elapsed()).arg(toQt(id));
            return FakePeer::Reply::with({{"hotkeyID", id}}, replyDelayMs);
        });
        hotkeys = std::make_unique<HotkeyEngine>(*h.services);
        runner = std::make_unique<ScheduleRunner>(*h.services, *hotkeys);
        // Compares the list before and after an update and logs ids that dropped out. A restart
        // that moves an id within the list in one update therefore leaves no entry, which is how
        // restarts are told apart from endings.
        subscription = h.store->subscribe([this](const State &now, const State &before, Fields) {
            for (const auto &id : before.runningSchedules)
                if (!now.runningSchedules.contains(id))
                    left << QStringLiteral("%1 %2").arg(elapsed()).arg(id);
        });
        // Comes last in the setup, so that time spent on connecting does not count towards the
        // logged times.
        restartLog();
    }
    ~Fixture() {
        // The runner and the rules go before the container they act on, the logs' writers
        // before the logs.
        subscription.reset();
        // The script captures this fixture and writes to the fired log, while the peer belongs to
        // the harness, which outlives that log.
        h.peers.at(8001).clearScript(QStringLiteral("HotkeyTriggerRequest"));
        runner.reset();
        hotkeys.reset();
    }

    // Time since t0, which runTo subtracts from its argument. Times given to runTo are thus
    // absolute: after runTo(100), runTo(1500) advances 1400 ms. Clearing a log by hand does not
    // move this zero point.
    qint64 elapsed() const { return h.clock.now() - t0; }
    void restartLog() {
        fired.clear();
        left.clear();
        t0 = h.clock.now();
    }
    AppStore &store() { return *h.store; }
    Services &services() { return *h.services; }
    const State &state() { return h.store->state(); }
    Runtime &runtime() { return h.runtime; }
    // Advances virtual time to `ms` after the log started.
    void runTo(qint64 ms) { h.settle(ms - elapsed()); }
    // Changes a hotkey directly in the store, without sending a trigger, so a test can choose its
    // starting state with nothing logged. An id that matches no hotkey changes nothing.
    void edit(const QString &id, const std::function<void(HotkeyEntry &)> &fn) {
        store().setState([&](State &s) {
            for (auto &hk : s.hotkeys)
                if (hk.id == id)
                    fn(hk);
        });
    }
};

} // namespace

// Qt Test runs the private slots as tests and takes rows from the slot of the same name with _data
// added. Tests that play schedules build their own Fixture, so no run, token or log carries over
// from one row to the next.
class SchedulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The schedules are given as JSON so that the rows also cover parsing and defaults, such as a
    // missing playMode, times or unit. An empty left list means the run is still going at the
    // horizon.
    void passTiming_data() {
        QTest::addColumn<QString>("scheduleJson");
        QTest::addColumn<qint64>("replyDelayMs");
        QTest::addColumn<qint64>("horizon");
        QTest::addColumn<QStringList>("fired");
        QTest::addColumn<QStringList>("left");

        const QString a = QStringLiteral(R"({"action":"hotkey","target":"A"})");
        // The first pass has A at 0 and B at 5000 and closes at 5060, where the second begins. Its
        // B falls at 5060 + 5000 = 10060 and the run ends at 10120.
        QTest::newRow("two passes")
            << R"({"id":"s1","times":2,"steps":[)" + a +
                   R"(,{"action":"gap","delay":5},{"action":"hotkey","target":"B"}]})"
            << qint64(0) << qint64(20000) << QStringList{"0 A", "5000 B", "5060 A", "10060 B"}
            << QStringList{"10120 s1"};
        QTest::newRow("gap in minutes")
            << R"({"id":"s1","steps":[)" + a +
                   R"(,{"action":"gap","delay":2,"unit":"m"},{"action":"hotkey","target":"B"}]})"
            << qint64(0) << qint64(130000) << QStringList{"0 A", "120000 B"}
            << QStringList{"120060 s1"};
        // Delays on hotkey steps add up along the list: 2 s gives 2000, 0.5 min adds 30000 for
        // 32000, and 0.001 h adds 3600 for 35600. The closing 60 ms make 35660.
        QTest::newRow("older step delays in every unit")
            << R"({"id":"s1","steps":[{"action":"hotkey","target":"A","delay":2},)"
               R"({"action":"hotkey","target":"B","delay":0.5,"unit":"m"},)"
               R"({"action":"hotkey","target":"C","delay":0.001,"unit":"h"}]})"
            << qint64(0) << qint64(40000) << QStringList{"2000 A", "32000 B", "35600 C"}
            << QStringList{"35660 s1"};
        // 2.5 passes become three, starting at 0, 60 and 120, and the run ends at 180.
        QTest::newRow("a fraction of a pass plays a whole one")
            << R"({"id":"s1","times":2.5,"steps":[)" + a + "]}" << qint64(0) << qint64(1000)
            << QStringList{"0 A", "60 A", "120 A"} << QStringList{"180 s1"};
        QTest::newRow("zero passes play once")
            << R"({"id":"s1","times":0,"steps":[)" + a + "]}" << qint64(0) << qint64(1000)
            << QStringList{"0 A"} << QStringList{"60 s1"};
        // The 60 ms at the end of a pass keep a loop without delays from spinning at one instant.
        // The horizon of 250 falls before the sixth pass at 300.
        QTest::newRow("zero delays loop every 60 ms")
            << R"({"id":"s1","playMode":"loop","steps":[)" + a + "]}" << qint64(0) << qint64(250)
            << QStringList{"0 A", "60 A", "120 A", "180 A", "240 A"} << QStringList{};
        QTest::newRow("steps due together fire in list order")
            << R"({"id":"s1","steps":[{"action":"hotkey","target":"B"},)" + a + "]}" << qint64(0)
            << qint64(1000) << QStringList{"0 B", "0 A"} << QStringList{"60 s1"};
        // Replies take 3000 ms, longer than the whole run, yet B and C keep their times and the
        // run ends at 2060, before the first reply is in.
        QTest::newRow("slow replies delay no later step")
            << R"({"id":"s1","steps":[)" + a +
                   R"(,{"action":"gap","delay":1},{"action":"hotkey","target":"B"},)"
                   R"({"action":"gap","delay":1},{"action":"hotkey","target":"C"}]})"
            << qint64(3000) << qint64(10000) << QStringList{"0 A", "1000 B", "2000 C"}
            << QStringList{"2060 s1"};
        // A missing hotkey, combo or schedule is passed over without ending the run, and its gaps
        // still count: three gaps of 1 s put A at 3000.
        QTest::newRow("deleted targets keep the timing")
            << R"({"id":"s1","steps":[{"action":"hotkey","target":"gone"},)"
               R"({"action":"gap","delay":1},{"action":"combo","target":"gone"},)"
               R"({"action":"gap","delay":1},{"action":"schedule","target":"gone"},)"
               R"({"action":"gap","delay":1},)" +
                   a + "]}"
            << qint64(0) << qint64(5000) << QStringList{"3000 A"} << QStringList{"3060 s1"};
        // The last step restarts s1 at 1000 before the pass would close at 1060, so a new run
        // starts every second and s1 does not show up in the left log.
        QTest::newRow("a last step starting its own schedule never ends")
            << R"({"id":"s1","steps":[)" + a +
                   R"(,{"action":"gap","delay":1},{"action":"schedule","target":"s1"}]})"
            << qint64(0) << qint64(3500) << QStringList{"0 A", "1000 A", "2000 A", "3000 A"}
            << QStringList{};
    }
    void passTiming() {
        QFETCH(QString, scheduleJson);
        QFETCH(qint64, replyDelayMs);
        QFETCH(qint64, horizon);
        QFETCH(QStringList, fired);
        QFETCH(QStringList, left);

        Fixture f;
        f.replyDelayMs = replyDelayMs;
        f.services().profiles().setSchedules({Schedule::fromJson(*parseJson(scheduleJson))});
        QCOMPARE(f.runner->triggerSchedule(QStringLiteral("s1")), FireOutcome::Fired);
        // Even steps due at once run from their timers, never inside the start.
        QVERIFY(f.fired.isEmpty());
        // The id is listed as soon as the start returns, although no step has fired yet.
        QCOMPARE(f.state().runningSchedules, QStringList{"s1"});

        f.runTo(horizon);
        QCOMPARE(f.fired, fired);
        QCOMPARE(f.left, left);
        // A run that logged no ending must still be listed and still own timers; one that ended
        // must have given up both.
        QCOMPARE(f.state().runningSchedules.contains("s1"), left.isEmpty());
        QCOMPARE(f.runtime().scheduleTimers.contains("s1"), left.isEmpty());
    }

    void restartBeginsAFreshRun() {
        Fixture f;
        // At 1500 s1 has played A at 0, B at 1000 and A again at 1060. s2 closes at 100 + 10000 +
        // 60 = 10160, past the end of the test, so its ending is not expected in the log.
        f.services().profiles().setSchedules(
            {schedule("s1", {hotkeyStep("A"), gap(1), hotkeyStep("B")}, 2),
             schedule("s2", {hotkeyStep("C"), gap(10)})});
        f.runner->triggerSchedule("s1");
        f.runTo(100);
        f.runner->triggerSchedule("s2");
        f.runTo(1500); // s1 is in its second pass
        QCOMPARE(f.state().runningSchedules, QStringList({"s1", "s2"}));

        f.runner->triggerSchedule("s1");
        // A restart moves the id to the end of the list rather than adding it twice.
        QCOMPARE(f.state().runningSchedules, QStringList({"s2", "s1"}));
        f.runTo(5000);
        // The old second pass's B (due at 2060) never fires; the new run plays two full passes.
        QCOMPARE(f.fired, QStringList({"0 A", "100 C", "1000 B", "1060 A", "1500 A", "2500 B",
                                       "2560 A", "3560 B"}));
        QCOMPARE(f.left, QStringList{"3620 s1"});
    }

    // Here sent says whether a trigger reaches the peer, and onAfter is the hotkey's state once
    // the run is over. An empty mode falls back to toggling, and a lock wins over the mode.
    void hotkeyStepModes_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("onAfter");

        QTest::newRow("set on, already on") << "set on" << true << false << false << true;
        QTest::newRow("set on, off") << "set on" << false << false << true << true;
        QTest::newRow("set off, on") << "set off" << true << false << true << false;
        QTest::newRow("set off, already off") << "set off" << false << false << false << false;
        QTest::newRow("toggle, on") << "toggle" << true << false << true << false;
        QTest::newRow("any other mode toggles") << "" << false << false << true << true;
        QTest::newRow("locked hotkey refused") << "set on" << false << true << false << false;
    }
    void hotkeyStepModes() {
        QFETCH(QString, mode);
        QFETCH(bool, on);
        QFETCH(bool, locked);
        QFETCH(bool, sent);
        QFETCH(bool, onAfter);

        Fixture f;
        f.edit("A", [&](HotkeyEntry &h) {
            h.enabled = on;
            h.locked = locked;
        });
        // The trailing gap keeps the run going to 1060 whether or not the hotkey step sent
        // anything, so the ending can be compared to one fixed value.
        f.services().profiles().setSchedules({schedule("s1", {hotkeyStep("A", mode), gap(1)})});
        f.runner->triggerSchedule("s1");
        f.runTo(2000);
        QCOMPARE(f.fired, sent ? QStringList{"0 A"} : QStringList{});
        QCOMPARE(f.state().hotkey("A")->enabled, onAfter);
        QCOMPARE(f.left, QStringList{"1060 s1"}); // a refused step passes silently
    }

    void comboAndScheduleSteps() {
        Fixture f;
        Combo combo;
        combo.id = "c1";
        combo.members = {"B", "C"};
        f.services().profiles().addCombo(combo);
        // s2 starts at 1000 from within s1 and has its own timing: it closes at 1000 + 5000 + 60 =
        // 6060, while s1 closes at 2060 after its second gap.
        f.services().profiles().setSchedules(
            {schedule("s1", {step("combo", "c1"), gap(1), step("schedule", "s2"), gap(1)}),
             schedule("s2", {hotkeyStep("A"), gap(5)})});
        f.runner->triggerSchedule("s1");
        f.runTo(1000);
        QVERIFY(f.state().combo("c1")->active);
        QVERIFY(f.state().hotkey("B")->enabled && f.state().hotkey("C")->enabled);
        QCOMPARE(f.state().runningSchedules, QStringList({"s1", "s2"}));

        f.runTo(10000);
        QCOMPARE(f.fired, QStringList({"0 B", "0 C", "1000 A"}));
        // s1 does not wait for the schedule it started.
        QCOMPARE(f.left, QStringList({"2060 s1", "6060 s2"}));
    }

    void stopLetsAStepUnderWayFinish() {
        Fixture f;
        // The reply to A arrives around 3000, well after the stop at 500, so the test can tell a
        // cancelled later step from a trigger already sent.
        f.replyDelayMs = 3000;
        f.services().profiles().setSchedules(
            {schedule("s1", {hotkeyStep("A"), gap(1), hotkeyStep("B")})});
        f.runner->triggerSchedule("s1");
        f.runTo(500);
        f.runner->stopSchedule("s1");
        // Stopping clears the list and the timers at once, without waiting for the outstanding
        // reply.
        QVERIFY(f.state().runningSchedules.isEmpty());
        QVERIFY(!f.runtime().scheduleTimers.contains("s1"));

        f.runTo(10000);
        QCOMPARE(f.fired, QStringList{"0 A"});
        QVERIFY(f.state().hotkey("A")->enabled); // its reply still counted
    }

    // Both rows leave the timers for B and C pending without a regular stop. They must notice for
    // themselves, when they go off, that their run is no longer current.
    void staleTimersDoNothing_data() {
        QTest::addColumn<bool>("replaceContainer");
        QTest::newRow("run token moved on") << false;
        QTest::newRow("container replaced") << true;
    }
    void staleTimersDoNothing() {
        QFETCH(bool, replaceContainer);
        Fixture f;
        f.services().profiles().setSchedules(
            {schedule("s1", {hotkeyStep("A"), gap(1), hotkeyStep("B"), gap(1), hotkeyStep("C")})});
        f.runner->triggerSchedule("s1");
        f.runTo(500);

        // Declared after the fixture, so the replacement container is destroyed before the harness
        // whose dependencies it was built from.
        std::unique_ptr<Services> newer;
        if (replaceContainer)
            newer = std::make_unique<Services>(f.h.deps());
        else
            f.runtime().bumpScheduleToken("s1");
        f.runTo(5000);
        QCOMPARE(f.fired, QStringList{"0 A"});
    }

    // s3 plays D and closes at 60, s1 starts at 100 and has B due at 1100, and s2 has C due at
    // 1100. Stopping at 500 must cancel both of those.
    void stopAllEndsEveryRun() {
        Fixture f;
        f.services().profiles().setSchedules(
            {schedule("s1", {hotkeyStep("A"), gap(1), hotkeyStep("B")}),
             schedule("s2", {gap(1), hotkeyStep("C")}, 1, "loop"),
             schedule("s3", {hotkeyStep("D")})});
        f.runner->triggerSchedule("s3");
        f.runTo(100); // s3 has ended but keeps its token
        f.runner->triggerSchedule("s1");
        f.runner->triggerSchedule("s2");
        f.runTo(500);
        // A copy, not a reference, because the runtime's tokens are about to change and the old
        // values are needed for comparison.
        const Runtime before = f.runtime();

        f.runner->stopAll();
        QVERIFY(f.state().runningSchedules.isEmpty());
        QVERIFY(f.runtime().scheduleTimers.isEmpty());
        // The token goes up by exactly one for s3 too, although its run is over, so a stop reaches
        // ids that are no longer listed as running.
        for (const QString id : {"s1", "s2", "s3"})
            QCOMPARE(f.runtime().scheduleToken(id), before.scheduleToken(id) + 1);
        f.runTo(5000);
        QCOMPARE(f.fired, QStringList({"0 D", "100 A"}));
    }

    // A schedule without steps is reported as Unknown, just like a missing id, but the lock is
    // checked first: locked and empty gives Locked.
    void refusedStartsDoNothing_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<FireOutcome>("outcome");
        QTest::newRow("unknown id") << "nope" << FireOutcome::Unknown;
        QTest::newRow("no steps") << "empty" << FireOutcome::Unknown;
        QTest::newRow("locked") << "locked" << FireOutcome::Locked;
        QTest::newRow("locked, no steps") << "locked empty" << FireOutcome::Locked;
    }
    void refusedStartsDoNothing() {
        QFETCH(QString, id);
        QFETCH(FireOutcome, outcome);
        Fixture f;
        Schedule locked = schedule("locked", {hotkeyStep("A")});
        locked.locked = true;
        Schedule lockedEmpty = schedule("locked empty", {});
        lockedEmpty.locked = true;
        f.services().profiles().setSchedules({schedule("empty", {}), locked, lockedEmpty});
        // The free function must give the same answer as the trigger itself, so it can be asked
        // beforehand without starting anything.
        QCOMPARE(scheduleRefusal(f.state(), id), std::optional<FireOutcome>(outcome));
        QCOMPARE(f.runner->triggerSchedule(id), outcome);
        f.runTo(1000);
        QVERIFY(f.state().runningSchedules.isEmpty());
        QVERIFY(f.runtime().scheduleTimers.isEmpty());
        // A token of 0 belongs to an id that was never started; a refused start must not raise it.
        QCOMPARE(f.runtime().scheduleToken(id), 0);
        QVERIFY(f.fired.isEmpty());
    }

    void runPlaysOnWithTheStepsItStartedWith_data() {
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QStringList>("nextStart");
        QTest::newRow("edited") << false << QStringList{"2000 C"};
        QTest::newRow("deleted") << true << QStringList{};
    }
    // The schedule is replaced or removed at 500, with B still due at 1000. That run keeps its
    // steps, and the change takes effect at the next start.
    void runPlaysOnWithTheStepsItStartedWith() {
        QFETCH(bool, deleted);
        QFETCH(QStringList, nextStart);
        Fixture f;
        f.services().profiles().setSchedules(
            {schedule("s1", {hotkeyStep("A"), gap(1), hotkeyStep("B")})});
        f.runner->triggerSchedule("s1");
        f.runTo(500);
        f.services().profiles().setSchedules(
            deleted ? QList<Schedule>{} : QList<Schedule>{schedule("s1", {hotkeyStep("C")})});
        f.runTo(2000);
        QCOMPARE(f.fired, QStringList({"0 A", "1000 B"}));
        QCOMPARE(f.left, QStringList{"1060 s1"});

        // Clears just the trigger log and leaves t0 alone, so the next start is still logged at
        // 2000.
        f.fired.clear();
        f.runner->triggerSchedule("s1");
        f.runTo(3000);
        QCOMPARE(f.fired, nextStart);
    }

    void permaLoopRunsUntilStopped() {
        Fixture f;
        f.runner->startPermaLoop(); // no loop yet
        QVERIFY(f.state().runningSchedules.isEmpty());

        // The id, play mode and count passed in are deliberately unlike those of a perma loop, to
        // show that saving replaces the id with "__perma" and the mode with "loop".
        f.runner->setPermaLoop(schedule("s9", {hotkeyStep("A"), gap(1)}, 3, "times"));
        QCOMPARE(f.state().permaLoop->id, QStringLiteral("__perma"));
        QCOMPARE(f.state().permaLoop->playMode, QStringLiteral("loop"));
        // The same two values must also be in the stored profile of model m1, not just in the live
        // state.
        const Json stored = f.h.config.getModelProfile("m1")->at("permaLoop");
        QCOMPARE(toQt(stored.value("id", "")), QStringLiteral("__perma"));
        QCOMPARE(toQt(stored.value("playMode", "")), QStringLiteral("loop"));
        QVERIFY(f.state().runningSchedules.isEmpty()); // saving alone starts nothing

        f.runner->startPermaLoop();
        QCOMPARE(f.state().runningSchedules, QStringList{"__perma"});
        // Each pass lasts 1060 ms, giving A at 0, 1060 and 2120. The next would come at 3180, so a
        // loop that survived the stop would add a fourth entry by 6000.
        f.runTo(2500);
        QCOMPARE(f.fired, QStringList({"0 A", "1060 A", "2120 A"}));
        f.runner->stopPermaLoop();
        QVERIFY(f.state().runningSchedules.isEmpty());
        f.runTo(6000);
        QCOMPARE(f.fired.size(), 3);
    }

    void savingTheRunningPermaLoop_data() {
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QList<ScheduleStep>>("steps");
        QTest::addColumn<QStringList>("fired");

        // The save comes at 1500, in the middle of the second pass. The new loop starts right then
        // with B and repeats after 2000 + 60 ms, at 3560.
        QTest::newRow("new steps restart it")
            << false << QList<ScheduleStep>{hotkeyStep("B"), gap(2)}
            << QStringList{"0 A", "1060 A", "1500 B", "3560 B"};
        QTest::newRow("saved empty stays stopped")
            << false << QList<ScheduleStep>{} << QStringList{"0 A", "1060 A"};
        QTest::newRow("removed stays stopped")
            << true << QList<ScheduleStep>{} << QStringList{"0 A", "1060 A"};
    }
    void savingTheRunningPermaLoop() {
        QFETCH(bool, remove);
        QFETCH(QList<ScheduleStep>, steps);
        QFETCH(QStringList, fired);

        Fixture f;
        f.runner->setPermaLoop(schedule("__perma", {hotkeyStep("A"), gap(1)}, 1, "loop"));
        f.runner->startPermaLoop();
        f.runTo(1500);
        // The steps are passed with the default "times" mode, yet the first row expects repeats,
        // since saving turns the mode into "loop".
        f.runner->setPermaLoop(remove ? std::nullopt
                                      : std::optional<Schedule>(schedule("__perma", steps)));
        f.runTo(4000);
        QCOMPARE(f.fired, fired);
        // Saving an empty loop and removing it both end the run, but they differ in the state: the
        // empty loop still exists as a value, the removed one does not.
        QCOMPARE(f.state().runningSchedules.contains("__perma"), !steps.isEmpty());
        QCOMPARE(f.state().permaLoop.has_value(), !remove);
    }

    void anotherModelStopsOnlyThePermaLoop() {
        Fixture f;
        // As the engine facade registers it.
        f.services().instances().setPermaLoopStopper([&f] { f.runner->stopPermaLoop(); });
        // A hundred passes of 1060 ms last 106 s, far beyond the test, so s1 cannot end by itself
        // and be mistaken for a run that was stopped.
        f.services().profiles().setSchedules({schedule("s1", {hotkeyStep("B"), gap(1)}, 100)});
        f.runner->setPermaLoop(schedule("__perma", {hotkeyStep("A"), gap(1)}, 1, "loop"));
        f.runner->startPermaLoop();
        f.runner->triggerSchedule("s1");

        f.h.peers.at(8001).model = FakePeer::makeModel("m2", "Other Model");
        f.runTo(3000); // the model watch has seen the new model
        QCOMPARE(f.state().currentModelId, std::optional<QString>("m2"));
        QCOMPARE(f.state().runningSchedules, QStringList{"s1"});

        f.fired.clear();
        f.runTo(6000);
        // s1 plays on against the new model's deck, which has B as well.
        QVERIFY(!f.fired.isEmpty());
        // Log entries end in a space and the hotkey id, so this check fails if the stopped loop
        // still sends A.
        for (const QString &entry : std::as_const(f.fired))
            QVERIFY2(entry.endsWith(" B"), qPrintable(entry));
    }

    // A count given as a string is not converted: "3" falls back to 1. Whole numbers are written
    // without a decimal point, while fractions are kept as they are and not rounded when loaded.
    void timesIsANumber_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<double>("times");
        QTest::addColumn<QString>("written");
        QTest::newRow("fraction") << R"({"times":2.5})" << 2.5 << "2.5";
        QTest::newRow("whole as integer") << R"({"times":3.0})" << 3.0 << "3";
        QTest::newRow("not a number") << R"({"times":"3"})" << 1.0 << "1";
    }
    void timesIsANumber() {
        QFETCH(QString, json);
        QFETCH(double, times);
        QFETCH(QString, written);
        const Schedule s = Schedule::fromJson(*parseJson(json));
        QCOMPARE(s.times, times);
        QCOMPARE(dumpQt(s.toJson().at("times")), written);
    }
};

// The Q_OBJECT class is defined in this source file rather than in a header, so its moc output has
// to be included below, after the class is complete.
KUMOPAD_TEST(SchedulesTest)
#include "tst_schedules.moc"
