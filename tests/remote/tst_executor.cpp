/*
 * Sends requests to RemoteExecutor::execute() on a connected deck and checks the answer's exit
 * code and text, the triggers that reached the fake peer, and the state left behind. Fixture sets
 * up hotkeys, a combo and cycles that each bring out one rule, then pumps virtual time until the
 * answer callback has run. The data-driven tests build a new Fixture per row, so a cooldown or a
 * running cycle from one row can't leak into the next. The expected texts and lists depend on the
 * names, ids and order given in remoteDeck() and Fixture.
 */
#include "remote/remoteexecutor.h"

#include "deckfixture.h"
#include "engine/engine.h"

#include "testmain.h"

#include <QSignalSpy>
#include <QTest>

using namespace kumopad;
using namespace kumopad::remote;
using namespace kumopad::testing;

namespace {

const QString anim = QStringLiteral("TriggerAnimation");

// The order matters: stableJson() reads hotkeys by index (Cool at 2) and expects seven of them, so
// extras go at the end. The twins differ only in case, which lets "twin" hit one exactly while
// "TWIN" fits both.
Json remoteDeck(int extra = 0) {
    Json list = Json::array({
        vtsHotkey("hk-happy", "Happy face", anim),
        vtsHotkey("hk-wave", "Wave", anim),
        vtsHotkey("hk-cool", "Cool", anim),
        vtsHotkey("hk-lock", "Locked one", anim),
        vtsHotkey("hk-cond", "Needs wave", anim),
        vtsHotkey("hk-twin1", "Twin", anim),
        vtsHotkey("hk-twin2", "twin", anim),
    });
    // Gives hk-f0 "F0", hk-f1 "F1" and so on. flood() needs distinct items, because a FireQueue
    // holds back a second job under the same key and one hotkey alone could not fill the slots.
    for (int i = 0; i < extra; ++i)
        list.push_back(
            vtsHotkey(QStringLiteral("hk-f%1").arg(i), QStringLiteral("F%1").arg(i), anim));
    return list;
}

// The delay is in seconds: a step with delay 1 has been sent after 1000 ms of virtual time, as
// cycleStartsAndStops() checks.
ScheduleStep hotkeyStep(const QString &target, double delay) {
    ScheduleStep s;
    s.action = QStringLiteral("hotkey");
    s.target = target;
    s.delay = delay;
    return s;
}

Schedule schedule(const QString &id, const QString &name, QList<ScheduleStep> steps,
                  bool locked = false) {
    Schedule s;
    s.id = id;
    s.name = name;
    s.steps = std::move(steps);
    if (locked)
        s.locked = true;
    return s;
}

// A connected deck with the rules set up, the engine and the executor on virtual time.
struct Fixture : DeckFixture {
    // Members are built in this order and destroyed in reverse. The executor is handed the engine,
    // and its window callback increments `shown`, so both have to be declared before it.
    Engine engine{services()};
    // Counts how often the executor asked for the window; resetAndWindow() reads it.
    int shown = 0;
    RemoteExecutor executor;

    // The base class is built first, so the hotkeys that edit() looks up by id already exist when
    // the body runs.
    explicit Fixture(FireLimits limits = {}, int extraHotkeys = 0)
        : DeckFixture(remoteDeck(extraHotkeys)),
          executor(services(), engine, RemoteExecutor::Window{[this] { ++shown; }}, limits) {
        // Five seconds: a second fire at the same instant is told "5.0 s left", and after 5000 ms
        // of virtual time the hotkey fires again.
        edit("hk-cool", [](HotkeyEntry &h) { h.cooldown = 5; });
        edit("hk-lock", [](HotkeyEntry &h) { h.locked = true; });
        // Wave is off at the start, so this hotkey is refused until a test switches Wave on.
        edit("hk-cond", [](HotkeyEntry &h) { h.conditions = {onCondition("hk-wave")}; });
        Combo duo;
        duo.id = QStringLiteral("c-duo");
        duo.name = QStringLiteral("Duo");
        duo.members = {QStringLiteral("hk-happy"), QStringLiteral("hk-wave")};
        services().profiles().addCombo(duo);
        // Guard is written into the running list directly, since a request to start it is answered
        // with Locked. That gives the tests a cycle that is both running and locked.
        store().setState([](State &s) {
            s.schedules = {schedule("s-lamp", "Lamp", {hotkeyStep("hk-wave", 1)}),
                           schedule("s-empty", "Empty", {}),
                           schedule("s-guard", "Guard", {hotkeyStep("hk-wave", 1)}, true)};
            s.runningSchedules = {QStringLiteral("s-guard")};
        });
        // Forgets the requests recorded during setup, so that triggers() holds just what the test
        // itself caused. Keep it last in the constructor.
        h.clearSent();
    }

    // Sends the request; the answer, once it came (settling up to `ms` of virtual time).
    std::optional<Response> run(const Request &r, qint64 ms = 0) {
        // The answer is shared with the callback rather than captured by reference: if it comes
        // after run() has given up, the callback still writes to live memory.
        auto got = std::make_shared<std::optional<Response>>();
        executor.execute(r, [got](Response response) { *got = std::move(response); });
        h.settle();
        // Steps of 10 ms that end as soon as the answer is there, so little virtual time is spent
        // and cooldowns or cycle delays hardly move on. With ms = 0 the loop is skipped, and an
        // answer that needs time to pass comes back as nullopt.
        for (qint64 t = 0; !*got && t < ms; t += 10)
            h.settle(10);
        return *got;
    }
    // Allows up to 100 steps of 10 ms for the answer.
    std::optional<Response> trigger(const QString &name) {
        return run({QStringLiteral("trigger"), {name}}, 1000);
    }
    // Keeps the order of sending, which the combo row relies on: hk-happy before hk-wave.
    QStringList triggers() { return requests().filter(QStringLiteral("trigger:")); }
};

} // namespace

// Lets a QTest data column carry the enum. The macro has to stand outside any namespace, hence the
// full name.
Q_DECLARE_METATYPE(kumopad::remote::ExitCode)

class ExecutorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // `message` needs to be only a part of the answer, but `sent` is compared whole and in order,
    // so an empty list proves that a refused fire sent no trigger.
    void trigger_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<ExitCode>("code");
        QTest::addColumn<QString>("message"); // a part of it
        QTest::addColumn<QStringList>("sent");
        using E = ExitCode;
        QTest::newRow("hotkey by name")
            << "Happy face" << E::Ok << "Fired hotkey \"Happy face\"; it shows on"
            << QStringList{"trigger:hk-happy"};
        QTest::newRow("hotkey by id")
            << "hk-wave" << E::Ok << "Fired hotkey \"Wave\"" << QStringList{"trigger:hk-wave"};
        QTest::newRow("hotkey ignoring case")
            << "HAPPY FACE" << E::Ok << "Happy face" << QStringList{"trigger:hk-happy"};
        // "twin" is the exact name of hk-twin2, so hk-twin1 "Twin", equal only when case is
        // ignored, doesn't make it ambiguous.
        QTest::newRow("exact name wins over the other case")
            << "twin" << E::Ok << "\"twin\"" << QStringList{"trigger:hk-twin2"};
        QTest::newRow("locked") << "Locked one" << E::Locked
                                << "Refused: hotkey \"Locked one\" is locked." << QStringList{};
        // The refusal names the hotkey the condition asks for by its display name, "Wave", not by
        // its id hk-wave.
        QTest::newRow("condition, named")
            << "Needs wave" << E::ConditionsUnmet << "hotkey \"Wave\" must be on" << QStringList{};
        // "TWIN" is nobody's exact name and fits both twins when case is ignored. The expected
        // text spans the line break between the two candidates, which pins their order too.
        QTest::newRow("ambiguous lists both ids")
            << "TWIN" << E::Ambiguous << "(hk-twin1)\n  hotkey \"twin\" (hk-twin2)"
            << QStringList{};
        QTest::newRow("unknown with close names")
            << "face" << E::UnknownName << "Close names:\n  hotkey \"Happy face\" (hk-happy)"
            << QStringList{};
        QTest::newRow("combo") << "Duo" << E::Ok << "Switched combo \"Duo\" on."
                               << QStringList{"trigger:hk-happy", "trigger:hk-wave"};
        // No trigger is expected yet: the answer comes at the start, while Lamp's one step is due
        // a second later.
        QTest::newRow("cycle starts")
            << "Lamp" << E::Ok << "Started cycle \"Lamp\"." << QStringList{};
        // Guard is running and locked at once; the lock decides, so the answer is Locked.
        QTest::newRow("a running cycle stops")
            << "Guard" << E::Locked << "is locked" << QStringList{};
        QTest::newRow("cycle without steps")
            << "Empty" << E::NothingToPlay << "no steps" << QStringList{};
    }
    void trigger() {
        QFETCH(QString, name);
        QFETCH(ExitCode, code);
        QFETCH(QString, message);
        QFETCH(QStringList, sent);
        Fixture f;
        const std::optional<Response> r = f.trigger(name);
        // Has to come before the answer is dereferenced: without one, the test fails here instead
        // of reading an empty optional.
        QVERIFY(r);
        QCOMPARE(r->code, code);
        QVERIFY2(r->message.contains(message), qPrintable(r->message));
        QCOMPARE(f.triggers(), sent);
    }

    // The cooldown a fire starts refuses the next one, with the time left; so does a rule that
    // the fire before changed: both are checked when the fire's turn comes.
    void rulesAtTheTurnOfEachFire() {
        Fixture f;
        // Sized up front, because the callbacks write by index through a reference.
        QList<std::optional<Response>> answers(3);
        // Both fires are handed over before any time passes, so the second is asked while the
        // first has not been answered.
        for (int i : {0, 1})
            f.executor.execute({QStringLiteral("trigger"), {QStringLiteral("Cool")}},
                               [&answers, i](Response r) { answers[i] = r; });
        f.h.settle();
        QVERIFY(answers[0] && answers[1]);
        QCOMPARE(answers[0]->code, ExitCode::Ok);
        QCOMPARE(answers[1]->code, ExitCode::Cooling);
        // The full five seconds remain, since settle() without an argument doesn't move the
        // virtual clock on.
        QVERIFY2(answers[1]->message.contains("(5.0 s left)"), qPrintable(answers[1]->message));
        QCOMPARE(f.triggers(), QStringList{"trigger:hk-cool"});
        f.h.settle(5000);
        QCOMPARE(f.trigger("Cool")->code, ExitCode::Ok);

        // Wave on makes "Needs wave" pass; the two fires asked together see that in order.
        f.executor.execute({QStringLiteral("trigger"), {QStringLiteral("Wave")}},
                           [&answers](Response r) { answers[0] = r; });
        f.executor.execute({QStringLiteral("trigger"), {QStringLiteral("Needs wave")}},
                           [&answers](Response r) { answers[2] = r; });
        f.h.settle();
        QCOMPARE(answers[2]->code, ExitCode::ConditionsUnmet); // refused when it was asked
        // Wave is on by now, so the same request passes.
        QCOMPARE(f.trigger("Needs wave")->code, ExitCode::Ok);
    }

    void notConnectedAndNotDelivered() {
        {
            Fixture f;
            // The peer answers each trigger with an API error, so the request goes out but the
            // hotkey doesn't fire.
            f.peer().on(QStringLiteral("HotkeyTriggerRequest"),
                        FakePeer::Reply::apiError(200, QStringLiteral("HotkeyQueueFull")));
            const auto r = f.trigger("Wave");
            QCOMPARE(r->code, ExitCode::NotDelivered);
            // A fire that failed must not leave the hotkey shown as on.
            QVERIFY(!f.hotkey("hk-wave").enabled);
        }
        {
            Fixture f;
            // A copy, because removeInstance() changes the list in the state while the loop runs.
            const auto instances = f.state().instances;
            for (const auto &inst : instances)
                f.services().instances().removeInstance(inst.config.id);
            f.h.settle();
            // One hotkey and one combo, as either needs a connected instance.
            for (const char *name : {"Wave", "Duo"}) {
                const auto r = f.trigger(name);
                QCOMPARE(r->code, ExitCode::NotConnected);
            }
            QVERIFY(!f.state().combos.first().active); // nothing changed
            // What needs no instance still works, as in the window.
            QCOMPARE(f.trigger("Lamp")->code, ExitCode::Ok);
        }
    }

    // A flood: never more requests in flight than the limit, the waiting room bounded, the rest
    // refused at once as busy; every request answered exactly once.
    void flood() {
        // Three in flight and four waiting: of the 12 fires, 3 start, 4 wait and 12 - 3 - 4 = 5
        // are refused.
        const FireLimits limits{3, 4};
        Fixture f(limits, 12);
        // Replies take 100 ms, which keeps the slots occupied while the remaining fires arrive.
        f.peer().on(QStringLiteral("HotkeyTriggerRequest"), FakePeer::Reply::with({}, 100));
        QList<Response> answers;
        int calls = 0;
        for (int i = 0; i < 12; ++i)
            f.executor.execute({QStringLiteral("trigger"), {QStringLiteral("F%1").arg(i)}},
                               [&](Response r) {
                                   ++calls;
                                   answers << r;
                               });
        // No virtual time passes here, so no reply has come: the triggers seen are the ones in
        // flight, and the answers are the refusals.
        f.h.settle();
        QCOMPARE(f.triggers().size(), limits.inFlight);
        QCOMPARE(answers.size(), 12 - limits.inFlight - limits.waiting);
        for (const Response &r : answers) {
            QCOMPARE(r.code, ExitCode::Busy);
            // The number in the text is the size of the waiting room, 4, not the count of refused
            // fires.
            QVERIFY(r.message.startsWith(QStringLiteral("Busy: 4 fires")));
        }
        int peak = 0;
        // Seven accepted fires, three at a time, take three rounds of 100 ms (3 + 3 + 1). 400 ms
        // leaves a round to spare.
        for (int t = 0; t < 400; t += 10) {
            f.h.settle(10);
            // Five answers are the refusals; the others belong to fires that were sent. Sent minus
            // answered is what is in flight: with 6 sent and 8 answers, 6 - (8 - 5) = 3.
            const int answered = int(answers.size()) - 5;
            peak = std::max(peak, int(f.triggers().size()) - answered);
        }
        QCOMPARE(peak, limits.inFlight);
        QCOMPARE(calls, 12);
        // Seven triggers in total: the five refused fires never reached the peer.
        QCOMPARE(f.triggers().size(), limits.inFlight + limits.waiting);
        // Waiting fires or cost left over here would take room from later ones for good.
        QCOMPARE(f.executor.queue().waitingCount(), 0);
        QCOMPARE(f.executor.queue().inFlightCost(), 0);
    }

    // s-guard is in each expected list because Fixture starts with it running and none of these
    // requests may stop it.
    void cycles_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<ExitCode>("code");
        QTest::addColumn<QStringList>("running"); // afterwards
        using E = ExitCode;
        QTest::newRow("start") << QStringList{"start", "lamp"} << E::Ok
                               << QStringList{"s-guard", "s-lamp"};
        // Stopping a cycle that isn't running counts as success, so a script can send stop without
        // asking first.
        QTest::newRow("stop, not running")
            << QStringList{"stop", "Lamp"} << E::Ok << QStringList{"s-guard"};
        QTest::newRow("stop, locked")
            << QStringList{"stop", "Guard"} << E::Locked << QStringList{"s-guard"};
        QTest::newRow("start, locked")
            << QStringList{"start", "Guard"} << E::Locked << QStringList{"s-guard"};
        QTest::newRow("no steps") << QStringList{"start", "Empty"} << E::NothingToPlay
                                  << QStringList{"s-guard"};
        // Wave exists on the deck, but the cycle command looks for its name among cycles, so a
        // hotkey's name is unknown to it.
        QTest::newRow("a hotkey is no cycle")
            << QStringList{"start", "Wave"} << E::UnknownName << QStringList{"s-guard"};
        QTest::newRow("wrong verb")
            << QStringList{"pause", "Lamp"} << E::Usage << QStringList{"s-guard"};
    }
    void cycles() {
        QFETCH(QStringList, args);
        QFETCH(ExitCode, code);
        QFETCH(QStringList, running);
        Fixture f;
        QCOMPARE(f.run({QStringLiteral("cycle"), args})->code, code);
        // Compared in order: a newly started cycle stands after those already running.
        QCOMPARE(f.state().runningSchedules, running);
    }

    // A started cycle plays its steps on the engine's timers; a stop ends them.
    void cycleStartsAndStops() {
        Fixture f;
        QCOMPARE(f.run({QStringLiteral("cycle"), {QStringLiteral("start"), QStringLiteral("Lamp")}})
                     ->code,
                 ExitCode::Ok);
        // Exactly Lamp's delay of 1 s, so its step has played once.
        f.h.settle(1000);
        QCOMPARE(f.triggers(), QStringList{"trigger:hk-wave"});
        QCOMPARE(f.run({QStringLiteral("cycle"), {QStringLiteral("stop"), QStringLiteral("Lamp")}})
                     ->message,
                 QStringLiteral("Stopped cycle \"Lamp\"."));
        QVERIFY(!f.state().runningSchedules.contains(QStringLiteral("s-lamp")));
    }

    void loopAndScan() {
        Fixture f;
        const Request loopStart{QStringLiteral("loop"), {QStringLiteral("start")}};
        // No loop has been set yet, so there is nothing to start.
        QCOMPARE(f.run(loopStart)->code, ExitCode::NothingToPlay);
        // The loop is a schedule like the others and shows up in runningSchedules under this id,
        // which the checks below look for.
        Schedule loop = schedule(QStringLiteral("__perma"), QString(), {hotkeyStep("hk-wave", 1)});
        loop.playMode = QStringLiteral("loop");
        f.engine.schedules().setPermaLoop(loop);
        QCOMPARE(f.run(loopStart)->code, ExitCode::Ok);
        QVERIFY(f.state().runningSchedules.contains(QStringLiteral("__perma")));
        // A second start is no error; it leaves the loop running and says so.
        QCOMPARE(f.run(loopStart)->message, QStringLiteral("The loop is running already."));
        QCOMPARE(f.run({QStringLiteral("loop"), {QStringLiteral("stop")}})->code, ExitCode::Ok);
        QVERIFY(!f.state().runningSchedules.contains(QStringLiteral("__perma")));

        QCOMPARE(f.run({QStringLiteral("scan"), {QStringLiteral("start")}})->code, ExitCode::Ok);
        QVERIFY(f.state().scanning);
        QCOMPARE(f.run({QStringLiteral("scan"), {QStringLiteral("stop")}})->code, ExitCode::Ok);
        QVERIFY(!f.state().scanning);
    }

    void resetAndWindow() {
        Fixture f;
        f.setOn({QStringLiteral("hk-happy")});
        QCOMPARE(f.run({QStringLiteral("reset"), {}})->code, ExitCode::Ok);
        QVERIFY(f.onIds().isEmpty());
        QVERIFY(f.state().runningSchedules.isEmpty()); // every run stopped, even a locked one

        QCOMPARE(f.run({QStringLiteral("compact"), {}})->code, ExitCode::Ok);
        QVERIFY(f.state().compactOpen);
        QCOMPARE(f.run({QStringLiteral("expand"), {}})->code, ExitCode::Ok);
        QVERIFY(!f.state().compactOpen);
        QCOMPARE(f.run({QStringLiteral("show"), {}})->code, ExitCode::Ok);
        // compact, expand and show each bring up the window once. The reset before them doesn't,
        // or the count would be 4.
        QCOMPARE(f.shown, 3);
    }

    // Two kinds of refusal: Malformed for a command that doesn't exist, Usage for a known command
    // with missing, surplus or wrong arguments.
    void badRequests_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<ExitCode>("code");
        QTest::newRow("unknown command") << "explode" << QStringList{} << ExitCode::Malformed;
        QTest::newRow("trigger without name") << "trigger" << QStringList{} << ExitCode::Usage;
        QTest::newRow("show with an argument") << "show" << QStringList{"x"} << ExitCode::Usage;
        QTest::newRow("scan with a wrong verb") << "scan" << QStringList{"go"} << ExitCode::Usage;
    }
    void badRequests() {
        QFETCH(QString, command);
        QFETCH(QStringList, args);
        QFETCH(ExitCode, code);
        Fixture f;
        QCOMPARE(f.run({command, args})->code, code);
        QVERIFY(f.triggers().isEmpty());
    }

    // The members of list --json and status --json are documented as stable: a rename breaks
    // every script that reads them.
    void stableJson() {
        Fixture f;
        // Returns the member names in stored order. The expected lists are not alphabetical, so a
        // reordered member fails the test just like a renamed one.
        const auto keys = [](const Json &j) {
            QStringList out;
            for (const auto &[k, v] : j.items())
                out << toQt(k);
            return out;
        };
        const Json deck = f.run({QStringLiteral("list"), {}})->data;
        QCOMPARE(keys(deck), (QStringList{"format", "model", "hotkeys", "combos", "cycles", "loop",
                                          "scanning", "instances"}));
        QCOMPARE(keys(deck["hotkeys"][0]),
                 (QStringList{"id", "name", "type", "category", "on", "locked", "cooling",
                              "cooldownSeconds", "autorevertSeconds", "conditions"}));
        QCOMPARE(keys(deck["combos"][0]),
                 (QStringList{"id", "name", "mode", "on", "locked", "members"}));
        QCOMPARE(keys(deck["cycles"][0]),
                 (QStringList{"id", "name", "running", "locked", "steps", "times"}));
        QCOMPARE(keys(deck["loop"]), (QStringList{"steps", "running"}));
        QCOMPARE(keys(deck["instances"][0]),
                 (QStringList{"id", "label", "port", "status", "model"}));
        QCOMPARE_JSON(deck["model"], (Json{{"id", "m1"}, {"name", "Hiyori Model"}}));
        // The seven hotkeys of remoteDeck() without extras; a hotkey added there has to be counted
        // here.
        QCOMPARE(deck["hotkeys"].size(), size_t(7));
        QCOMPARE(deck["cycles"].size(), size_t(3));
        QCOMPARE_JSON(deck["instances"][0]["status"], "connected");

        const Json status = f.run({QStringLiteral("status"), {}})->data;
        QCOMPARE(keys(status),
                 (QStringList{"format", "version", "instances", "connected", "model", "hotkeys",
                              "hotkeysOn", "combos", "combosOn", "runningCycles", "loopRunning",
                              "scanning", "compact"}));
        QCOMPARE_JSON(status["connected"], 1);
        // Running cycles are given by id, not by name.
        QCOMPARE_JSON(status["runningCycles"], Json::array({"s-guard"}));

        // A category is named, not given by its id.
        f.store().setState([](State &s) {
            Category face;
            face.id = QStringLiteral("k1");
            face.name = QStringLiteral("Face");
            s.categories = {face};
            s.hotkeys[0].cat = QStringLiteral("k1");
        });
        const Json named = f.run({QStringLiteral("list"), {}})->data;
        QCOMPARE_JSON(named["hotkeys"][0]["category"], "Face");
        // Without a category the member stays and is null, so a reader can count on finding it.
        QCOMPARE_JSON(named["hotkeys"][1]["category"], nullptr);

        // Live figures follow the deck.
        QCOMPARE(f.trigger("Cool")->code, ExitCode::Ok);
        const Json after = f.run({QStringLiteral("list"), {}})->data;
        QCOMPARE_JSON(after["hotkeys"][2]["name"], "Cool");
        QCOMPARE_JSON(after["hotkeys"][2]["on"], true);
        QCOMPARE_JSON(after["hotkeys"][2]["cooling"], true);
    }

    // Many changes in one turn make one signal; a change outside the deck makes none.
    void deckChangedIsCoalesced() {
        Fixture f;
        QSignalSpy spy(&f.executor, &RemoteExecutor::deckChanged);
        f.setOn({QStringLiteral("hk-happy")});
        f.setOn({QStringLiteral("hk-wave")});
        // Lets the event loop run, since the signal comes at the end of the turn and not from
        // within setOn().
        QCoreApplication::processEvents();
        QCOMPARE(spy.size(), 1);
        // The search text is state too, but not part of the deck, so the count has to stay at 1.
        f.services().ui().setSearchQuery(QStringLiteral("wa"));
        QCoreApplication::processEvents();
        QCOMPARE(spy.size(), 1);
        f.run({QStringLiteral("cycle"), {QStringLiteral("start"), QStringLiteral("Lamp")}});
        QCoreApplication::processEvents();
        QCOMPARE(spy.size(), 2);
    }
};

// The class has Q_OBJECT in a .cpp, so the moc output must be included after it.
KUMOPAD_TEST(ExecutorTest)
#include "tst_executor.moc"
