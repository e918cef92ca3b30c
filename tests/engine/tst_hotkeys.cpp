/*
 * Checks when a hotkey may fire, what a fire or a combo switch sends, and what it leaves in the
 * deck. The first tests call the rule functions on a hand-built State; the others build a
 * DeckFixture, set flags straight in its state, call HotkeyEngine and let virtual time settle.
 * They then compare three things: the outcome, the requests seen by the fake instances, and the
 * deck or its stored profile. Engine calls are tracked in shared holders, so a test can tell an
 * immediate answer from one that waited. Fires and combo switches both end in a sweep that
 * switches off hotkeys whose conditions no longer hold.
 */
#include "deckfixture.h"
#include "engine/hotkeyengine.h"

#include "testmain.h"

#include <QTest>

using namespace kumopad;
using namespace kumopad::testing;

namespace {

// The type decides the request: an expression with a file is switched by a request that says on or
// off, while an animation gets a plain trigger, which says neither.
const QString expressionType = QStringLiteral("ToggleExpression");
const QString animationType = QStringLiteral("TriggerAnimation");

// Five expression hotkeys A..E with files, and an animation W.
Json sampleDeck() {
    // onIds() walks the deck in this order, so expected lists run A to E and then W, whatever
    // order the hotkeys were switched on in.
    Json list = Json::array();
    for (const char *id : {"A", "B", "C", "D", "E"})
        list.push_back(vtsHotkey(id, QStringLiteral("Expr ") + id, expressionType,
                                 QString::fromLatin1(id) + QStringLiteral(".exp3.json")));
    list.push_back(vtsHotkey("W", "Wave", animationType));
    return list;
}

using Fire = std::shared_ptr<std::optional<FireOutcome>>;

void disconnectAll(DeckFixture &f) {
    // A copy, because each removal changes the list in the state that the loop would otherwise be
    // walking.
    const auto instances = f.state().instances;
    for (const auto &inst : instances)
        f.services().instances().removeInstance(inst.config.id);
}

// The id doubles as the name, and members may name hotkeys that are not in the deck.
Combo makeCombo(const QString &id, const QStringList &members, bool active = false) {
    Combo c;
    c.id = id;
    c.name = id;
    c.members = members;
    c.active = active;
    return c;
}

} // namespace

// Lets QTest keep a FireOutcome in a data column through Qt's meta-type system. The macro stands
// outside the namespaces, as Qt asks.
Q_DECLARE_METATYPE(kumopad::FireOutcome)

class HotkeyTriggerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A condition whose target is missing holds whichever state it wants, so deleting a hotkey or
    // combo does not block those that referred to it.
    void conditionHolds_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<QString>("target"); // "on", "off" or "missing"
        QTest::addColumn<bool>("holds");
        for (const QString kind : {"hotkey", "combo"}) {
            // newRow() takes a C string, hence the byte array.
            const QByteArray k = kind.toLatin1();
            QTest::newRow((k + " on/on").constData()) << kind << "on"
                                                      << "on" << true;
            QTest::newRow((k + " on/off").constData()) << kind << "on"
                                                       << "off" << false;
            QTest::newRow((k + " off/off").constData()) << kind << "off"
                                                        << "off" << true;
            QTest::newRow((k + " off/on").constData()) << kind << "off"
                                                       << "on" << false;
            QTest::newRow((k + " on/missing").constData()) << kind << "on"
                                                           << "missing" << true;
            QTest::newRow((k + " off/missing").constData()) << kind << "off"
                                                            << "missing" << true;
        }
        // Any kind other than "combo" names a hotkey.
        QTest::newRow("other kind reads hotkey") << "item"
                                                 << "on"
                                                 << "on" << true;
    }
    void conditionHolds() {
        QFETCH(QString, kind);
        QFETCH(QString, wanted);
        QFETCH(QString, target);
        QFETCH(bool, holds);
        State s;
        HotkeyEntry hk;
        hk.id = "T";
        // For "missing" this value is never used, since the entry is not put in the list.
        hk.enabled = target == "on";
        Combo c = makeCombo("T", {}, target == "on");
        // A combo and a hotkey share the id, with opposite states, so a lookup in the wrong
        // list shows.
        HotkeyEntry decoy = hk;
        // With kind "combo" and target "on", combo T is on and hotkey T is off, so reading the
        // hotkey list would answer false where true is expected.
        decoy.enabled = !hk.enabled;
        Combo comboDecoy = c;
        comboDecoy.active = !c.active;
        // For "missing" both lists stay empty; leaving the decoy in would give the lookup
        // something to find.
        if (target != "missing") {
            const bool combo = kind == "combo";
            s.hotkeys = {combo ? decoy : hk};
            s.combos = {combo ? c : comboDecoy};
        }
        // Qualified because the test slot of the same name hides the function inside this class.
        QCOMPARE(kumopad::conditionHolds(s, onCondition("T", kind, wanted)), holds);

        HotkeyEntry owner;
        // All conditions must hold. The second names nothing and therefore holds, which leaves the
        // result to the first.
        owner.conditions = {onCondition("T", kind, wanted), onCondition("gone")};
        QCOMPARE(conditionsMet(s, owner), holds);
        // A hotkey without conditions is always allowed.
        owner.conditions.clear();
        QVERIFY(conditionsMet(s, owner));
    }

    void activeButtonsCountsHotkeysAndCombos() {
        State s;
        for (bool on : {true, false, true}) {
            HotkeyEntry hk;
            hk.enabled = on;
            s.hotkeys << hk;
        }
        s.combos = {makeCombo("c1", {}, true), makeCombo("c2", {}, false)};
        // Two hotkeys and one combo are on: 2 + 1 = 3.
        QCOMPARE(activeButtonsCount(s), 3);
    }

    // The rows with two obstacles fix the order of the checks: the lock is reported before the
    // cooldown, and the cooldown before the conditions.
    void refusals_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("id");
        QTest::addColumn<FireOutcome>("outcome");
        // The control row: the same set-up with nothing in the way fires.
        QTest::newRow("nothing blocks") << ""
                                        << "A" << FireOutcome::Fired;
        QTest::newRow("unknown id") << ""
                                    << "nope" << FireOutcome::Unknown;
        QTest::newRow("locked") << "locked"
                                << "A" << FireOutcome::Locked;
        QTest::newRow("locked and cooling") << "locked cooling"
                                            << "A" << FireOutcome::Locked;
        QTest::newRow("cooling") << "cooling"
                                 << "A" << FireOutcome::Cooling;
        QTest::newRow("cooling, condition not met") << "cooling condition"
                                                    << "A" << FireOutcome::Cooling;
        // The end itself no longer blocks: cooldownUntil equal to now fires, while now + 1 in the
        // cooling rows is refused.
        QTest::newRow("cooldown just ended") << "cooled"
                                             << "A" << FireOutcome::Fired;
        QTest::newRow("hotkey condition not met") << "hotkey condition"
                                                  << "A" << FireOutcome::ConditionsUnmet;
        QTest::newRow("combo condition not met") << "combo condition"
                                                 << "A" << FireOutcome::ConditionsUnmet;
        QTest::newRow("second condition not met") << "second condition"
                                                  << "A" << FireOutcome::ConditionsUnmet;
        QTest::newRow("conditions met") << "conditions met"
                                        << "A" << FireOutcome::Fired;
    }
    // The engine answers the refusal it would give before firing, and the fire gives the same.
    void refusals() {
        QFETCH(QString, setup);
        QFETCH(QString, id);
        QFETCH(FireOutcome, outcome);
        const bool refused = isRefusal(outcome);
        DeckFixture f(sampleDeck());
        HotkeyEngine engine(f.services());
        // Combo X is off, which fails the row wanting it on and satisfies the one wanting it off.
        f.services().profiles().addCombo(makeCombo("X", {}));
        // B is the only hotkey on, so "B off" is the unmet condition in the rows below and "C off"
        // is a met one.
        f.setOn({"B"});
        // Cooldown ends are stored as wall-clock times, so the set-up reads wallMs() and not the
        // clock's now().
        const qint64 now = f.h.clock.wallMs();
        f.edit("A", [&](HotkeyEntry &h) {
            h.locked = setup.startsWith("locked");
            if (setup.contains("cooling"))
                h.cooldownUntil = now + 1;
            if (setup == "cooled")
                h.cooldownUntil = now;
            if (setup == "hotkey condition" || setup == "cooling condition")
                h.conditions = {onCondition("B", "hotkey", "off")};
            if (setup == "combo condition")
                h.conditions = {onCondition("X", "combo", "on")};
            // The first condition holds and the second does not, so a check that stopped after the
            // first would let this fire.
            if (setup == "second condition")
                h.conditions = {onCondition("C", "hotkey", "off"),
                                onCondition("B", "hotkey", "off")};
            // Four conditions that all hold: a hotkey off, a hotkey on, a combo off, and a target
            // that does not exist.
            if (setup == "conditions met")
                h.conditions = {onCondition("C", "hotkey", "off"), onCondition("B"),
                                onCondition("X", "combo", "off"), onCondition("gone")};
        });
        // A copy, taken before the engine is called, for comparing the whole hotkey list after a
        // refusal.
        const State before = f.state();
        // Asked before the fire, as the answer could change once A is on. Where the fire goes
        // through there is no refusal to report.
        QCOMPARE(engine.refusal(id), refused ? std::optional<FireOutcome>(outcome) : std::nullopt);
        Fire r = track(engine.triggerHotkey(id));
        // A refusal is answered at once, before anything is awaited.
        QCOMPARE(r->has_value(), refused);
        f.h.settle();
        QVERIFY(r->has_value());
        QCOMPARE(**r, outcome);
        // A refusal must stop before the sending, and not merely report a failure afterwards.
        QCOMPARE(f.requests(), refused ? QStringList() : QStringList{"trigger:A"});
        if (refused)
            QCOMPARE(f.state().hotkeys, before.hotkeys);
        else
            QVERIFY(f.hotkey("A").enabled);
    }

    // Cooldown 2 s on A throughout: it starts only when the fire was delivered.
    void fanOutOutcome_data() {
        // One acceptance is enough for Fired, but the outcome waits for all instances, so one that
        // never answers holds it until its request times out at 12000 ms.
        QTest::addColumn<int>("instances");  // 0 = none connected
        QTest::addColumn<QString>("second"); // how 8002 answers: "ok", "error", "never"
        QTest::addColumn<QString>("first");  // how 8001 answers
        QTest::addColumn<FireOutcome>("result");
        QTest::addColumn<qint64>("doneAt"); // ms after the fire
        QTest::newRow("no instance") << 0 << ""
                                     << "" << FireOutcome::NotDelivered << qint64(0);
        QTest::newRow("one accepts") << 1 << ""
                                     << "ok" << FireOutcome::Fired << qint64(0);
        QTest::newRow("one refuses") << 1 << ""
                                     << "error" << FireOutcome::NotDelivered << qint64(0);
        QTest::newRow("both accept") << 2 << "ok"
                                     << "ok" << FireOutcome::Fired << qint64(0);
        QTest::newRow("one of two errs") << 2 << "error"
                                         << "ok" << FireOutcome::Fired << qint64(0);
        QTest::newRow("both fail") << 2 << "error"
                                   << "error" << FireOutcome::NotDelivered << qint64(0);
        // 8001 accepts at once, yet the outcome is known only when 8002 has timed out.
        QTest::newRow("other times out") << 2 << "never"
                                         << "ok" << FireOutcome::Fired << qint64(12000);
        QTest::newRow("slow error, timeout")
            << 2 << "never"
            << "error" << FireOutcome::NotDelivered << qint64(12000);
    }
    void fanOutOutcome() {
        QFETCH(int, instances);
        QFETCH(QString, second);
        QFETCH(QString, first);
        QFETCH(FireOutcome, result);
        QFETCH(qint64, doneAt);
        // The fixture always brings 8001, so a second instance means adding 8002, and zero means
        // removing what it connected.
        DeckFixture f(sampleDeck(), instances == 2 ? QList<int>{8002} : QList<int>{});
        if (instances == 0)
            disconnectAll(f);
        HotkeyEngine engine(f.services());
        f.edit("A", [](HotkeyEntry &h) { h.cooldown = 2; });
        // Any word other than "error" or "never" leaves the peer's normal answer in place; an
        // empty one marks a port the row does not use.
        auto script = [&](int port, const QString &how) {
            if (how == "error")
                f.peer(port).on("HotkeyTriggerRequest", FakePeer::Reply::apiError(202, "nope"));
            if (how == "never")
                f.peer(port).on("HotkeyTriggerRequest", FakePeer::Reply::never());
        };
        script(8001, first);
        script(8002, second);

        const qint64 start = f.h.clock.now();
        Fire r = track(engine.triggerHotkey("A"));
        // Sent to every connected instance at once.
        QCOMPARE(f.requests(8001), instances ? QStringList{"trigger:A"} : QStringList{});
        QCOMPARE(f.requests(8002), instances == 2 ? QStringList{"trigger:A"} : QStringList{});
        // For 12000 this stops at 11999 with the outcome still open and then takes the last
        // millisecond, so both an early and a late finish fail.
        if (doneAt > 0) {
            f.h.settle(doneAt - 1);
            QVERIFY(!r->has_value());
            f.h.settle(1);
        } else {
            f.h.settle();
        }
        QVERIFY(r->has_value());
        QCOMPARE(**r, result);
        QCOMPARE(f.h.clock.now() - start, doneAt);
        const bool fired = result == FireOutcome::Fired;
        QCOMPARE(f.hotkey("A").enabled, fired); // flipped once
        // The cooldown counts from the moment the outcome is known, not from the request. In the
        // row with a timeout that is the start + 12000 + 2000 ms.
        QCOMPARE(f.hotkey("A").cooldownUntil,
                 fired ? std::optional<qint64>(f.h.clock.wallMs() + 2000) : std::nullopt);
        // A fire that was not delivered may leave no stored entry at all, which counts as off
        // here.
        QCOMPARE(f.storedEnabled("A").value_or(false), fired);
    }

    // Cooldown 2 s: refused at T + 1.5 s with nothing sent, through at T + 2.1 s; it also runs
    // after a fire that switched the hotkey off, and its timer clears it at exactly T + 2 s.
    void cooldownBlocksUntilItEnds() {
        DeckFixture f(sampleDeck());
        HotkeyEngine engine(f.services());
        f.edit("A", [](HotkeyEntry &h) { h.cooldown = 2; });
        Fire r = track(engine.triggerHotkey("A"));
        f.h.settle();
        QCOMPARE(**r, FireOutcome::Fired);
        // Taken when the fire has settled, because the cooldown counts from there.
        const qint64 t = f.h.clock.wallMs();
        QCOMPARE(f.hotkey("A").cooldownUntil, std::optional<qint64>(t + 2000));

        f.h.settle(1500);
        f.h.clearSent();
        r = track(engine.triggerHotkey("A"));
        // Read before settling: a refusal is there as soon as the call returns.
        QCOMPARE(**r, FireOutcome::Cooling);
        f.h.settle();
        QCOMPARE(f.requests(), QStringList());

        // 1500 + 499 = 1999 ms after T the cooldown still stands; the next millisecond clears the
        // field itself, without another fire to prompt it.
        f.h.settle(499);
        QVERIFY(f.hotkey("A").cooldownUntil.has_value());
        f.h.settle(1);
        QCOMPARE(f.hotkey("A").cooldownUntil, std::optional<qint64>());

        f.h.settle(100); // T + 2.1 s
        r = track(engine.triggerHotkey("A"));
        f.h.settle();
        QCOMPARE(**r, FireOutcome::Fired);
        QCOMPARE(f.requests(), QStringList{"trigger:A"});
        // The second fire toggles A from on to off, and the next line shows that a new cooldown
        // starts all the same.
        QVERIFY(!f.hotkey("A").enabled);
        QCOMPARE(f.hotkey("A").cooldownUntil, std::optional<qint64>(f.h.clock.wallMs() + 2000));
    }

    // The flip uses the state read when the fire started; updates made meanwhile are kept.
    void flipUsesStateReadAtStart() {
        DeckFixture f(sampleDeck());
        HotkeyEngine engine(f.services());
        // The 50 ms delay keeps both fires in flight together.
        f.peer().on("HotkeyTriggerRequest", FakePeer::Reply::with(Json::object(), 50));
        Fire first = track(engine.triggerHotkey("A"));
        // Both fires read A as off, so both write it as on. Flipping the value found at the end
        // would have switched A on and then off again.
        Fire second = track(engine.triggerHotkey("A"));
        f.setOn({"C"}); // another action while both are in flight
        f.h.settle(50);
        QCOMPARE(**first, FireOutcome::Fired);
        QCOMPARE(**second, FireOutcome::Fired);
        // C is on as well, so a fire writes its own change into the current state and does not put
        // back the one it read at the start.
        QCOMPARE(f.onIds(), QStringList({"A", "C"}));
    }

    void exclusiveGroups_data() {
        QTest::addColumn<QList<QStringList>>("groups");
        QTest::addColumn<QStringList>("on");
        QTest::addColumn<QString>("fire");
        QTest::addColumn<QStringList>("after");
        // Switching C on clears A and B. D is in no group and stays on.
        QTest::newRow("on clears the others")
            << QList<QStringList>{{"A", "B", "C"}} << QStringList{"A", "B", "D"} << "C"
            << QStringList{"C", "D"};
        // A was on, so this fire switches it off; only switching on clears the rest of the group.
        QTest::newRow("off leaves the others") << QList<QStringList>{{"A", "B", "C"}}
                                               << QStringList{"A", "B"} << "A" << QStringList{"B"};
        // D is in both groups, but only {D, A} counts: A is cleared and B, from the second group,
        // stays on.
        QTest::newRow("first group only") << QList<QStringList>{{"D", "A"}, {"B", "D"}}
                                          << QStringList{"A", "B"} << "D" << QStringList{"B", "D"};
        QTest::newRow("not in a group") << QList<QStringList>{{"A", "B"}} << QStringList{"A", "B"}
                                        << "C" << QStringList{"A", "B", "C"};
    }
    void exclusiveGroups() {
        QFETCH(QList<QStringList>, groups);
        QFETCH(QStringList, on);
        QFETCH(QString, fire);
        QFETCH(QStringList, after);
        DeckFixture f(sampleDeck(), {8002});
        HotkeyEngine engine(f.services());
        QList<ExclusiveGroup> list;
        for (const auto &members : groups) {
            ExclusiveGroup g;
            // The size before the append numbers the groups g0, g1 and so on, which keeps their
            // ids distinct.
            g.id = QStringLiteral("g%1").arg(list.size());
            g.members = members;
            list << g;
        }
        f.services().profiles().setExclusiveGroups(list);
        // Writes the flags directly, past the group rule, so two members of one group can be on at
        // the start.
        f.setOn(on);
        Fire r = track(engine.triggerHotkey(fire));
        f.h.settle();
        QCOMPARE(**r, FireOutcome::Fired);
        QCOMPARE(f.onIds(), after);
        // Only the fired hotkey is sent, once per instance; the others change in the deck only.
        for (int port : {8001, 8002})
            QCOMPARE(f.requests(port), QStringList{"trigger:" + fire});
    }

    // Auto-revert 5 s with two instances: each sends its own second trigger; the deck shows the
    // hotkey off, the sweep runs and the profile is saved.
    void autoRevertPerInstance() {
        DeckFixture f(sampleDeck(), {8002});
        HotkeyEngine engine(f.services());
        f.edit("A", [](HotkeyEntry &h) { h.autorevert = 5; });
        // B needs A on. When the revert switches A off, B's condition fails, which gives the sweep
        // something to do.
        f.edit("B", [](HotkeyEntry &h) { h.conditions = {onCondition("A")}; });
        // B is on before A is; setting the state directly runs no sweep, and the fire makes the
        // condition true before one runs.
        f.setOn({"B"});
        Fire r = track(engine.triggerHotkey("A"));
        f.h.settle();
        QCOMPARE(**r, FireOutcome::Fired);
        // The sweep after the fire leaves B on, because A is on by then.
        QCOMPARE(f.onIds(), QStringList({"A", "B"}));
        // One millisecond short of the 5 s, neither instance has had its second trigger.
        f.h.settle(4999);
        for (int port : {8001, 8002})
            QCOMPARE(f.requests(port), QStringList{"trigger:A"});
        f.h.settle(1);
        // The first revert's sweep reaches both instances before the second revert fires.
        QCOMPARE(f.requests(8001),
                 QStringList({"trigger:A", "trigger:A", "expression:B.exp3.json:off"}));
        QCOMPARE(f.requests(8002),
                 QStringList({"trigger:A", "expression:B.exp3.json:off", "trigger:A"}));
        // Two reverts ran but A ends up off: each sends a trigger to its own instance, and the
        // second must not flip the deck back on.
        QCOMPARE(f.onIds(), QStringList());
        QCOMPARE(f.storedEnabled("A"), std::optional<bool>(false));
        QCOMPARE(f.storedEnabled("B"), std::optional<bool>(false));

        // Switching it off arms nothing.
        f.setOn({"A"});
        f.h.clearSent();
        r = track(engine.triggerHotkey("A"));
        // Runs past the 5 s at which a revert would have sent a second trigger.
        f.h.settle(6000);
        QCOMPARE(f.requests(8001), QStringList{"trigger:A"});
    }

    // Durations from an imported or hand-edited file, read as the profile reads them: an absurd
    // or infinite one waits (practically) forever instead of overflowing into "at once", one that
    // is not a positive number arms nothing.
    void storedDurationsStayInRange_data() {
        QTest::addColumn<QByteArray>("stored");  // the JSON text of both members' value
        QTest::addColumn<qint64>("endsAfterMs"); // -1: the revert and cooldown never end here
        QTest::addColumn<bool>("armed");
        // Fractions of a second count: 2.5 s is 2500 ms.
        QTest::newRow("ordinary") << QByteArray("2.5") << qint64(2500) << true;
        QTest::newRow("huge") << QByteArray("1e300") << qint64(-1) << true;
        // Finite as read, but multiplying by 1000 for milliseconds gives infinity, which must not
        // reach an integer conversion unchecked.
        QTest::newRow("largest double, infinite in ms")
            << QByteArray("1.7976931348623157e308") << qint64(-1) << true;
        // In milliseconds this is 9223372036854776000, just above the largest qint64,
        // 9223372036854775807.
        QTest::newRow("just past the timer range")
            << QByteArray("9223372036854776") << qint64(-1) << true;
        QTest::newRow("negative") << QByteArray("-5") << qint64(0) << false;
        QTest::newRow("huge negative") << QByteArray("-1e300") << qint64(0) << false;
        // The text "5" is not read as the number 5.
        QTest::newRow("not a number") << QByteArray("\"5\"") << qint64(0) << false;
        QTest::newRow("null") << QByteArray("null") << qint64(0) << false;
    }
    void storedDurationsStayInRange() {
        QFETCH(QByteArray, stored);
        QFETCH(qint64, endsAfterMs);
        QFETCH(bool, armed);
        // The same JSON text goes into both members, so one row covers the cooldown and the
        // revert.
        const auto meta = parseJson(QString::fromLatin1(
            "{\"enabled\": false, \"cooldown\": " + stored + ", \"autorevert\": " + stored + "}"));
        QVERIFY(meta);
        // Goes through the profile's own reader, because the limits may be applied there as well
        // as in the engine; the test covers the two together.
        const HotkeyMeta m = HotkeyMeta::fromJson(*meta);
        DeckFixture f(sampleDeck());
        HotkeyEngine engine(f.services());
        f.edit("A", [&](HotkeyEntry &h) {
            h.cooldown = m.cooldown;
            h.autorevert = m.autorevert;
        });
        Fire r = track(engine.triggerHotkey("A"));
        f.h.settle();
        QCOMPARE(**r, FireOutcome::Fired);
        // Checked without any time passing: a duration that counts sets a cooldown end at once,
        // even when that end is practically out of reach.
        QCOMPARE(f.hotkey("A").cooldownUntil.has_value(), armed);

        // The ordinary row stops at 2499 ms. The others are watched for a whole day, in which
        // neither an overflowed revert nor one that should not exist may fire.
        const qint64 watch = endsAfterMs > 0 ? endsAfterMs - 1 : 24 * 3600 * 1000;
        f.h.settle(watch);
        QCOMPARE(f.requests(8001), QStringList{"trigger:A"});
        QCOMPARE(f.onIds(), QStringList{"A"});
        QCOMPARE(f.hotkey("A").cooldownUntil.has_value(), armed);
        // Only the row with a real end goes on: at 2500 ms the second trigger is sent, A goes off
        // and the cooldown is cleared.
        if (endsAfterMs > 0) {
            f.h.settle(1);
            QCOMPARE(f.requests(8001), QStringList({"trigger:A", "trigger:A"}));
            QCOMPARE(f.onIds(), QStringList());
            QCOMPARE(f.hotkey("A").cooldownUntil, std::optional<qint64>());
        }
    }

    void sweepRequestByType_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("request");
        QTest::newRow("expression with file") << expressionType << "B.exp3.json"
                                              << "expression:B.exp3.json:off";
        // The activation request names a file, so an expression without one falls back to the
        // trigger.
        QTest::newRow("expression without file") << expressionType << ""
                                                 << "trigger:B";
        QTest::newRow("animation") << animationType << ""
                                   << "trigger:B";
    }
    void sweepRequestByType() {
        QFETCH(QString, type);
        QFETCH(QString, file);
        QFETCH(QString, request);
        // The deck holds only the hotkey fired and the one swept, so the second request on each
        // instance can only come from the sweep.
        DeckFixture f(Json::array({vtsHotkey("A", "A"), vtsHotkey("B", "B", type, file)}), {8002});
        HotkeyEngine engine(f.services());
        // B needs A on, and firing A while it is on switches it off, which leaves B for the sweep.
        f.edit("B", [](HotkeyEntry &h) { h.conditions = {onCondition("A")}; });
        f.setOn({"A", "B"});
        Fire r = track(engine.triggerHotkey("A"));
        f.h.settle();
        QCOMPARE(**r, FireOutcome::Fired);
        QCOMPARE(f.onIds(), QStringList());
        for (int port : {8001, 8002})
            QCOMPARE(f.requests(port), QStringList({"trigger:A", request}));
        QCOMPARE(f.storedEnabled("B"), std::optional<bool>(false));
    }

    // Eight hotkeys in a chain, each but the first needing the previous one on: one sweep
    // switches six off; the eighth waits for the next sweep.
    void sweepStopsAfterSixPasses() {
        // All eight are animations, so each hotkey switched off shows up as one trigger with its
        // own id.
        Json list = Json::array();
        QStringList all;
        for (int i = 1; i <= 8; ++i) {
            all << QStringLiteral("K%1").arg(i);
            list.push_back(vtsHotkey(all.last(), all.last(), animationType));
        }
        DeckFixture f(list);
        HotkeyEngine engine(f.services());
        // K2 needs K1, K3 needs K2, and so on up to K8, which needs K7; K1 has no condition.
        for (int i = 1; i < 8; ++i)
            f.edit(all[i], [&](HotkeyEntry &h) { h.conditions = {onCondition(all[i - 1])}; });
        f.setOn(all);
        // K1 goes off by the fire. Each pass then switches off one more, because the next
        // condition fails only once the one before is off: K2 in the first pass, K7 in the sixth.
        Fire r = track(engine.triggerHotkey("K1"));
        f.h.settle();
        QCOMPARE(**r, FireOutcome::Fired);
        QCOMPARE(f.onIds(), QStringList{"K8"});
        QCOMPARE(f.requests(), QStringList({"trigger:K1", "trigger:K2", "trigger:K3", "trigger:K4",
                                            "trigger:K5", "trigger:K6", "trigger:K7"}));
        // Cleared so that the following checks see only what the direct sweeps send.
        f.h.clearSent();
        // K7 is off by now, so the first pass takes K8.
        engine.sweepConditions();
        QCOMPARE(f.onIds(), QStringList());
        QCOMPARE(f.requests(), QStringList{"trigger:K8"});
        engine.sweepConditions(); // nothing left to switch off
        QCOMPARE(f.requests(), QStringList{"trigger:K8"});
    }

    // A hotkey that is off, or on without conditions, is never swept, even when a condition of
    // another hotkey names it.
    void sweepLeavesHotkeysWhoseConditionsHold() {
        DeckFixture f(sampleDeck());
        HotkeyEngine engine(f.services());
        // A stays off throughout, so B's condition holds and B stays on.
        f.edit("B", [](HotkeyEntry &h) { h.conditions = {onCondition("A", "hotkey", "off")}; });
        // C's condition fails, but C is already off; sweeping it would send a request that could
        // switch it on.
        f.edit("C", [](HotkeyEntry &h) { h.conditions = {onCondition("A")}; });
        // The target does not exist, which counts as met.
        f.edit("D", [](HotkeyEntry &h) { h.conditions = {onCondition("gone")}; });
        f.setOn({"B", "D", "E"});
        engine.sweepConditions();
        QCOMPARE(f.onIds(), QStringList({"B", "D", "E"}));
        QCOMPARE(f.requests(), QStringList());
    }
};

// A combo is marked active as soon as it is switched, while its members are written only when the
// requests have settled. Members are switched directly and not fired as hotkeys, so their own
// rules do not apply.
class ComboSwitchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Two expressions with files and an animation, two instances: switching on sends six
    // requests at once; the members show on when every request has settled, then it is saved.
    void switchesOnAndOff() {
        DeckFixture f(sampleDeck(), {8002});
        HotkeyEngine engine(f.services());
        // W stands between the expressions on purpose: the requests follow this order, while
        // onIds() reports the deck's.
        f.services().profiles().addCombo(makeCombo("c1", {"A", "W", "B"}));
        // 8001 answers its expression requests after 10 ms and 8002 after 80 ms, so the end of the
        // switch depends on the slower instance.
        for (int port : {8001, 8002})
            f.peer(port).on("ExpressionActivationRequest",
                            FakePeer::Reply::with(Json::object(), port == 8002 ? 80 : 10));

        auto done = track(engine.toggleCombo("c1"));
        QVERIFY(f.state().combo("c1")->active); // before anything is answered
        for (int port : {8001, 8002})
            QCOMPARE(f.requests(port), QStringList({"expression:A.exp3.json:on", "trigger:W",
                                                    "expression:B.exp3.json:on"}));
        // At 79 ms 8001 has been finished for a while, yet no member may show as on.
        f.h.settle(79);
        QVERIFY(!*done);
        QCOMPARE(f.onIds(), QStringList());
        f.h.settle(1);
        QVERIFY(*done);
        QCOMPARE(f.onIds(), QStringList({"A", "B", "W"}));
        const auto stored = f.h.config.getModelProfile("m1");
        QVERIFY(stored.has_value());
        QCOMPARE(stored->at("combos").at(0).value("active", false), true);

        f.h.clearSent();
        // Switching off says "off" for the expressions, while the animation gets the same trigger
        // as before.
        done = track(engine.toggleCombo("c1"));
        f.h.settle(80);
        QVERIFY(*done);
        QVERIFY(!f.state().combo("c1")->active);
        for (int port : {8001, 8002})
            QCOMPARE(f.requests(port), QStringList({"expression:A.exp3.json:off", "trigger:W",
                                                    "expression:B.exp3.json:off"}));
        QCOMPARE(f.onIds(), QStringList());
    }

    void rulesAndEdges_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("active");      // the combo afterwards
        QTest::addColumn<QStringList>("sent"); // to 8001
        QTest::addColumn<QStringList>("on");   // the deck afterwards
        QTest::newRow("locked combo")
            << "combo locked" << false << QStringList{} << QStringList{"W"};
        // A's lock, cooldown, unmet condition, group and auto-revert play no part; the sweep
        // afterwards switches it off again because its condition does not hold.
        QTest::newRow("member rules bypassed")
            << "member rules" << true
            << QStringList{"trigger:W", "expression:A.exp3.json:on", "expression:A.exp3.json:off"}
            << QStringList{"C", "W"};
        // The unknown member stands between W and A, so A being switched shows that the rest of
        // the list is still worked through.
        QTest::newRow("missing member skipped")
            << "" << true << QStringList{"trigger:W", "expression:A.exp3.json:on"}
            << QStringList{"A", "W"};
        // Unlike a single hotkey, which is NotDelivered without an instance, the combo and its
        // members still change in the deck.
        QTest::newRow("no instance")
            << "disconnected" << true << QStringList{} << QStringList{"A", "W"};
    }
    void rulesAndEdges() {
        QFETCH(QString, setup);
        QFETCH(bool, active);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, on);
        DeckFixture f(sampleDeck());
        HotkeyEngine engine(f.services());
        Combo c = makeCombo("c1", {"W", "gone", "A"});
        c.locked = setup == "combo locked";
        f.services().profiles().addCombo(c);
        f.setOn({"W"}); // a toggled member that is already on
        if (setup == "member rules") {
            f.edit("A", [&](HotkeyEntry &h) {
                // Each setting here would refuse or alter an ordinary fire of A: lock, running
                // cooldown, unmet condition, and a revert due after 1 s.
                h.locked = true;
                h.cooldown = 5;
                h.autorevert = 1;
                h.cooldownUntil = f.h.clock.wallMs() + 5000;
                h.conditions = {onCondition("C", "hotkey", "off")};
            });
            // C on makes A's condition fail, and it shares a group with A. Were the group applied,
            // switching A on would clear C, but C is expected to stay on.
            f.setOn({"W", "C"});
            ExclusiveGroup g;
            g.id = "g";
            g.members = {"A", "C"};
            f.services().profiles().setExclusiveGroups({g});
        }
        if (setup == "disconnected")
            disconnectAll(f);
        // Drops whatever the set-up sent, so the comparison holds the combo's requests only.
        f.h.clearSent();
        auto done = track(engine.toggleCombo("c1"));
        // Long enough for A's 1 s revert; had it been armed, a further trigger for A would be
        // among the requests.
        f.h.settle(3000);
        QVERIFY(*done);
        QCOMPARE(f.state().combo("c1")->active, active);
        QCOMPARE(f.requests(), sent);
        QCOMPARE(f.onIds(), on);
    }

    // A hotkey conditioned on a combo: refused while it is off, fires once it is on, and is
    // switched off by the sweep when the combo goes off.
    void comboConditions() {
        DeckFixture f(sampleDeck());
        HotkeyEngine engine(f.services());
        // B is the only member, so it tells the combo's own effect apart from A's.
        f.services().profiles().addCombo(makeCombo("X", {"B"}));
        f.edit("A", [](HotkeyEntry &h) { h.conditions = {onCondition("X", "combo")}; });
        Fire r = track(engine.triggerHotkey("A"));
        // X is still off; the refusal is read without settling.
        QCOMPARE(**r, FireOutcome::ConditionsUnmet);

        track(engine.toggleCombo("X"));
        f.h.settle();
        r = track(engine.triggerHotkey("A"));
        f.h.settle();
        QCOMPARE(**r, FireOutcome::Fired);
        // B is on through the combo and A through its own fire.
        QCOMPARE(f.onIds(), QStringList({"A", "B"}));

        f.h.clearSent();
        track(engine.toggleCombo("X"));
        f.h.settle();
        QCOMPARE(f.onIds(), QStringList());
        // The combo switches its member off first; A follows from the sweep, once X is off and its
        // condition fails.
        QCOMPARE(f.requests(),
                 QStringList({"expression:B.exp3.json:off", "expression:A.exp3.json:off"}));
        QCOMPARE(f.storedEnabled("A"), std::optional<bool>(false));
    }

    // The members are written from the state current when the requests have settled: changes
    // made meanwhile are kept, and a member gone from the deck is not brought back.
    void membersWrittenByIdWhenSettled() {
        DeckFixture f(sampleDeck());
        HotkeyEngine engine(f.services());
        f.services().profiles().addCombo(makeCombo("c1", {"A", "B"}));
        // The delay opens a 50 ms window between sending and writing, in which the deck is changed
        // below.
        f.peer().on("ExpressionActivationRequest", FakePeer::Reply::with(Json::object(), 50));
        auto done = track(engine.toggleCombo("c1"));
        // A leaves the deck after its request has been sent, so the later write finds no entry
        // with that id.
        f.h.store->setState(
            [](State &s) { s.hotkeys.removeIf([](auto &h) { return h.id == "A"; }); });
        // Also writes B as off. The combo switches B on when it settles and leaves C as it finds
        // it, which gives B and C.
        f.setOn({"C"});
        f.h.settle(50);
        QVERIFY(*done);
        QCOMPARE(f.onIds(), QStringList({"B", "C"}));
    }
};

KUMOPAD_TEST(HotkeyTriggerTest)
KUMOPAD_TEST(ComboSwitchTest)
#include "tst_hotkeys.moc"
