/*
 * Tests the action list that mixes combos and schedules, from plain row data up to the drawn QML
 * column. The data-driven checks hand a State or a row list straight to the row builder, the keyed
 * row model and the drag helpers, with no running program behind them. The interaction tests start
 * a Live harness, put records into its store, act through ActionsModel or mouse clicks, and then
 * read the result back from the shared state, the stored config or the messages sent to the peer.
 * Setup must be complete before signal spies are created or sent messages are cleared, otherwise
 * its own traffic would be counted.
 */
#include "views/actionrows.h"
#include "views/actionsmodel.h"

#include "testmain.h"
#include "viewharness.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using namespace kumopad;
using namespace kumopad::testing;

namespace {

// Members are numbered from one, so makeCombo("c1", 2) holds h1 and h2. These ids match the
// hotkeys of deckHotkeys up to h3; a larger combo would refer to hotkeys the deck does not have.
Combo makeCombo(const QString &id, int members = 2, bool active = false, bool locked = false,
                const QString &icon = QStringLiteral("link")) {
    Combo c;
    c.id = id;
    c.name = QStringLiteral("Combo ") + id;
    for (int i = 0; i < members; ++i)
        c.members << QStringLiteral("h%1").arg(i + 1);
    c.active = active;
    c.icon = icon;
    // The lock is an optional value and stays unset here rather than being stored as false, so the
    // tests also cover records that never had a lock.
    if (locked)
        c.locked = true;
    return c;
}

ScheduleStep makeStep(const QString &action, double delay, const QString &unit = {},
                      const QString &target = {}) {
    ScheduleStep s;
    s.action = action;
    s.delay = delay;
    s.target = target;
    // An empty unit leaves the default of ScheduleStep in place instead of overwriting it with an
    // empty string.
    if (!unit.isEmpty())
        s.unit = unit;
    return s;
}

// The default play mode is "times" because buildRows leaves schedules of other modes out. A test
// that needs such a schedule has to pass the mode explicitly.
Schedule makeSchedule(const QString &id, QList<ScheduleStep> steps = {makeStep("gap", 1)},
                      double times = 1, bool locked = false,
                      const QString &playMode = QStringLiteral("times")) {
    Schedule s;
    s.id = id;
    // The name has two words on purpose: the short name check expects "Cycle" from "Cycle s1".
    s.name = QStringLiteral("Cycle ") + id;
    s.playMode = playMode;
    s.times = times;
    s.steps = std::move(steps);
    if (locked)
        s.locked = true;
    return s;
}

// Reduces rows to their keys, so that a test can compare order and presence in one step without
// repeating the other values.
QStringList keysOf(const QList<QVariantMap> &rows) {
    QStringList out;
    for (const auto &r : rows)
        out << r.value("key").toString();
    return out;
}

Json deckHotkeys() {
    return Json::array({vtsHotkey("h1", "Smile", "ToggleExpression", "smile.exp3.json"),
                        vtsHotkey("h2", "Wave", "TriggerAnimation"),
                        vtsHotkey("h3", "Blush", "ToggleExpression", "blush.exp3.json")});
}

// A started interface in English with the three-hotkey deck loaded.
struct Live {
    UiHarness h;
    explicit Live(bool withHotkeys = true) {
        // Language and hotkeys are set before start, so that the interface already finds them when
        // it comes up; settle then lets the startup work finish before a test touches the store.
        h.configure(Json{{"language", "English"}});
        h.peer(8001).hotkeys = withHotkeys ? deckHotkeys() : Json::array();
        h.start();
        h.settle();
    }
    AppStore &store() { return *h.store; }
    Services &services() { return *h.services; }
    const State &state() { return h.store->state(); }
    // Replaces all three lists in a single state change, so observers never see new combos beside
    // an old order. Leaving out the order clears an earlier one. Running schedules are not
    // touched.
    void put(const QList<Combo> &combos, const QList<Schedule> &schedules,
             const QStringList &order = {}) {
        h.store->setState([&](State &s) {
            s.combos = combos;
            s.schedules = schedules;
            s.actionOrder = order;
        });
    }
};

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to get its rows. Renaming one of a pair without the other cuts the test off from its data.
class ActionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Combos first, then "times" schedules, sorted by actionOrder (9999 for ids not in it, ties
    // keep that order); other play modes and stale ids leave no trace.
    void itemsFollowTheActionOrder_data() {
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no order: combos then counted schedules")
            << QStringList{} << QStringList{"c1", "c2", "s1", "s2"};
        QTest::newRow("full order")
            << QStringList{"s2", "c2", "s1", "c1"} << QStringList{"s2", "c2", "s1", "c1"};
        // s1 gets position 0 while c1, c2 and s2 share 9999, so the sort has to be stable to keep
        // these three in source order.
        QTest::newRow("missing ids sort last, in source order")
            << QStringList{"s1"} << QStringList{"s1", "c1", "c2", "s2"};
        // The unknown ids still take up positions 0 and 1, which puts c2 at 2 and s2 at 3. Only
        // the relative order matters, so the gaps do no harm, and c1 and s1 follow at 9999.
        QTest::newRow("stale and loop ids are ignored")
            << QStringList{"gone", "sLoop", "c2", "s2"} << QStringList{"c2", "s2", "c1", "s1"};
    }
    void itemsFollowTheActionOrder() {
        QFETCH(QStringList, order);
        QFETCH(QStringList, expected);
        State s;
        s.combos = {makeCombo("c1"), makeCombo("c2")};
        s.schedules = {makeSchedule("s1"),
                       makeSchedule("sLoop", {makeStep("gap", 1)}, 1, false, "loop"),
                       makeSchedule("s2")};
        s.actionOrder = order;
        const auto rows = ActionsModel::buildRows(s, u"English");
        QCOMPARE(keysOf(rows), expected);
        // Pins the fallback itself, since the row comparison alone would also pass with another
        // large number.
        QCOMPARE(orderPosition(order, QStringLiteral("absent")), 9999);
    }

    // What a card and a row show for each state, and the meta lines in the current language.
    void cardsAndRowsShowTheState_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("isCombo");
        QTest::addColumn<bool>("on"); // combo active / schedule running
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("cardMark");
        QTest::addColumn<QString>("rowMark");
        QTest::addColumn<QString>("rowLockIcon");
        QTest::addColumn<QString>("rowLockTip");
        QTest::addColumn<QString>("compactMark");
        QTest::addColumn<QString>("meta");

        const QString comboMeta = QStringLiteral("3 · Toggle");
        // 30 seconds plus 1 minute make 90 seconds, shown as 1.5m. The repetitions stand beside
        // that duration and are not multiplied into it, so three passes do not read as 4.5m.
        const QString schedMeta = QStringLiteral("2 Steps · 1.5m · ×3");
        QTest::newRow("combo off") << "English" << true << false << false << "circle"
                                   << "lockButton"
                                   << "unlocked"
                                   << "lock"
                                   << "" << comboMeta;
        // The check takes the place of the lock button in the row, which is why icon and tip are
        // empty although the combo could be locked.
        QTest::newRow("combo on: check, no lock button")
            << "English" << true << true << false << "check"
            << "check"
            << ""
            << ""
            << "check" << comboMeta;
        // The lock outranks the active state: the marks show the lock instead of the check, and
        // the row gets its button back so that the combo can be unlocked.
        QTest::newRow("combo on and locked") << "English" << true << true << true << "lock"
                                             << "lockButton"
                                             << "locked"
                                             << "unlock"
                                             << "lock" << comboMeta;
        QTest::newRow("schedule stopped") << "English" << false << false << false << "play"
                                          << "play"
                                          << ""
                                          << ""
                                          << "times" << schedMeta;
        QTest::newRow("schedule running") << "English" << false << true << false << "stop"
                                          << "stop"
                                          << ""
                                          << ""
                                          << "times" << schedMeta;
        // A lock also hides the stop mark, in line with clicks on a running locked schedule being
        // refused.
        QTest::newRow("schedule running and locked") << "English" << false << true << true << "lock"
                                                     << "lockButton"
                                                     << "locked"
                                                     << "unlock"
                                                     << "lock" << schedMeta;
        // Only the word for steps changes with the language; the duration and the repetitions keep
        // their form.
        QTest::newRow("japanese meta") << "日本語" << false << false << false << "play"
                                       << "play"
                                       << ""
                                       << ""
                                       << "times" << QStringLiteral("2 ステップ · 1.5m · ×3");
        QTest::newRow("chinese combo meta") << "中文" << true << false << false << "circle"
                                            << "lockButton"
                                            << "unlocked"
                                            << "lock"
                                            << "" << QStringLiteral("3 · 切換");
    }
    void cardsAndRowsShowTheState() {
        QFETCH(QString, language);
        QFETCH(bool, isCombo);
        QFETCH(bool, on);
        QFETCH(bool, locked);
        State s;
        if (isCombo) {
            s.combos = {makeCombo("c1", 3, on, locked)};
        } else {
            // 30 s and 1 m, three times: the example of the column's meta line.
            s.schedules = {
                makeSchedule("s1", {makeStep("gap", 30), makeStep("hotkey", 1, "m")}, 3, locked)};
            // The running state is written straight into State, because buildRows reads nothing
            // but its arguments and needs no engine.
            if (on)
                s.runningSchedules = {"s1"};
        }
        const auto rows = ActionsModel::buildRows(s, language);
        QCOMPARE(rows.size(), 1);
        const QVariantMap row = rows.first();
        QTEST(row.value("cardMark").toString(), "cardMark");
        QTEST(row.value("rowMark").toString(), "rowMark");
        QTEST(row.value("rowLockIcon").toString(), "rowLockIcon");
        // This value is a text key, not finished text: the Chinese row also expects "lock". The
        // column name in the data table leaves out the Key ending.
        QTEST(row.value("rowLockTipKey").toString(), "rowLockTip");
        QTEST(row.value("compactMark").toString(), "compactMark");
        QTEST(row.value("meta").toString(), "meta");
        QCOMPARE(row.value("locked").toBool(), locked);
        // The on state has a different name for each kind, "active" for combos and "running" for
        // schedules, so the lookup has to follow the kind.
        QCOMPARE(row.value(isCombo ? "active" : "running").toBool(), on);
    }

    // Icons fall back to link and snooze; the repetitions read as stored, 1 when unset or
    // below 1; the short name is the first word.
    void iconsTimesAndNames_data() {
        QTest::addColumn<double>("times");
        QTest::addColumn<QString>("timesText");
        QTest::addColumn<qint64>("passes");
        QTest::newRow("three") << 3.0 << "×3" << qint64(3);
        QTest::newRow("unset counts one") << 0.0 << "×1" << qint64(1);
        QTest::newRow("below one counts one") << 0.4 << "×1" << qint64(1);
        // The text keeps the stored 2.5 while the number of passes is rounded up to 3. Both start
        // from the same value but must not be derived from each other.
        QTest::newRow("a fraction plays one more pass") << 2.5 << "×2.5" << qint64(3);
    }
    void iconsTimesAndNames() {
        QFETCH(double, times);
        State s;
        // The null icon forces the fallback to link. The schedule needs no such argument, since
        // makeSchedule never sets an icon.
        s.combos = {makeCombo("c1", 1, false, false, QString())};
        Schedule sc = makeSchedule("s1", {makeStep("gap", 1)}, times);
        s.schedules = {sc};
        const auto rows = ActionsModel::buildRows(s, u"English");
        // With no stored order combos come first, so index 0 is the combo and index 1 the
        // schedule.
        QCOMPARE(rows[0].value("icon").toString(), QStringLiteral("link"));
        QCOMPARE(rows[1].value("icon").toString(), QStringLiteral("snooze"));
        QCOMPARE(rows[1].value("shortName").toString(), QStringLiteral("Cycle"));
        QTEST(rows[1].value("timesText").toString(), "timesText");
        QTEST(schedulePasses(sc), "passes");
    }

    // Clicks: locked items and stopped schedules without steps are refused with a shake and
    // send nothing; a running schedule stops; others start or switch.
    void clicksStartStopOrRefuse_data() {
        QTest::addColumn<bool>("isCombo");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("hasSteps");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("onAfter"); // combo active / schedule running afterwards
        QTest::newRow("combo switches on") << true << false << false << true << "toggle" << true;
        QTest::newRow("locked combo shakes") << true << true << false << true << "refused" << false;
        QTest::newRow("schedule starts") << false << false << false << true << "start" << true;
        QTest::newRow("running schedule stops")
            << false << false << true << true << "stop" << false;
        QTest::newRow("schedule without steps shakes")
            << false << false << false << false << "refused" << false;
        QTest::newRow("locked stopped schedule shakes")
            << false << true << false << true << "refused" << false;
        // The one refusal that leaves the item on: the lock blocks stopping as well as starting.
        QTest::newRow("running locked schedule cannot be stopped")
            << false << true << true << true << "refused" << true;
    }
    void clicksStartStopOrRefuse() {
        QFETCH(bool, isCombo);
        QFETCH(bool, locked);
        QFETCH(bool, running);
        QFETCH(bool, hasSteps);
        Live live;
        const QString id = isCombo ? QStringLiteral("c1") : QStringLiteral("s1");
        if (isCombo) {
            live.put({makeCombo("c1", 2, false, locked)}, {});
        } else {
            const QList<ScheduleStep> steps =
                hasSteps ? QList<ScheduleStep>{makeStep("gap", 10)} : QList<ScheduleStep>{};
            live.put({}, {makeSchedule("s1", steps, 1, false)});
            // Started first and locked afterwards, so that the setup does not depend on whether a
            // locked schedule may start. The record must already be in the store, as the engine is
            // given just the id.
            if (running)
                live.h.engine->schedules().triggerSchedule(id);
            if (locked)
                live.services().profiles().toggleScheduleLock(id);
        }
        // Confirms the setup took effect; otherwise a schedule that never started could pass as
        // one that was stopped.
        QCOMPARE(live.state().runningSchedules.contains(id), running);
        // Drops what startup and setup have sent, so the count below covers the click alone.
        live.h.peers.at(8001).clearSent();

        ActionsModel model(live.h.storeObject.get());
        // The refusal is announced by the store object, not by the model, so the spy has to listen
        // there.
        QSignalSpy refused(live.h.storeObject.get(), &StoreObject::refused);
        // The returned outcome is compared with the data column. It must agree with the signal,
        // the state and the sent messages checked below.
        QTEST(model.activate(id), "outcome");
        // Lets pending work run before messages are counted, so that a late request cannot slip
        // past the check for zero.
        live.h.settle();

        QFETCH(QString, outcome);
        QCOMPARE(refused.size(), outcome == QLatin1String("refused") ? 1 : 0);
        // Guards the index access, as the list is empty for accepted clicks. The signal carries
        // the kind first and then the id.
        if (!refused.isEmpty())
            QCOMPARE(refused[0], (QVariantList{isCombo ? "combo" : "schedule", id}));
        const bool onAfter =
            isCombo ? live.state().combo(id)->active : live.state().runningSchedules.contains(id);
        QTEST(onAfter, "onAfter");
        // A combo reaches VTube Studio at once; a refusal sends nothing at all.
        const int triggers = int(std::count_if(
            live.h.peers.at(8001).sent().begin(), live.h.peers.at(8001).sent().end(),
            [](const auto &s) { return s.type() != QLatin1String("CurrentModelRequest"); }));
        if (outcome == QLatin1String("refused"))
            QCOMPARE(triggers, 0);
        // The combo has two members, h1 and h2, and switching it on is expected to send two
        // requests. Changing the member count in the setup changes this number too.
        if (outcome == QLatin1String("toggle"))
            QCOMPARE(triggers, 2);
        // An id found in neither list gives an empty outcome, which callers can tell apart from
        // "refused".
        QCOMPARE(model.activate(QStringLiteral("nothing")), QString());
    }

    // The plus button needs a loaded deck; the menu opens and closes with it and each entry
    // closes it and opens its editor.
    void addButtonAndItsMenu() {
        {
            // The inner block destroys this harness and its model before the second harness
            // starts, so the two never exist together.
            Live empty(false);
            empty.put({makeCombo("c1")}, {});
            ActionsModel model(empty.h.storeObject.get());
            QVERIFY(!model.canAdd()); // combos alone are not enough
            model.toggleAddMenu();
            QVERIFY(!model.addMenuOpen());
            // The model refuses this itself while there is no deck, so a direct call cannot get
            // around the disabled button.
            model.addCombo();
            QVERIFY(empty.state().dialog.is_null());
        }
        Live live;
        ActionsModel model(live.h.storeObject.get());
        QVERIFY(model.canAdd());
        // Created after the model and before the first toggle, so that it records the complete
        // series of menu changes.
        QSignalSpy menu(&model, &ActionsModel::addMenuOpenChanged);
        model.toggleAddMenu();
        QVERIFY(model.addMenuOpen());
        model.toggleAddMenu();
        QVERIFY(!model.addMenuOpen());
        model.toggleAddMenu();
        model.addCombo();
        QVERIFY(!model.addMenuOpen());
        QCOMPARE_JSON(live.state().dialog, (Json{{"type", "combo"}}));
        model.toggleAddMenu();
        model.addSchedule();
        QVERIFY(!model.addMenuOpen());
        QCOMPARE_JSON(live.state().dialog, (Json{{"type", "schedule"}, {"startNew", true}}));
        // Three openings and three closings: the first pair comes from toggling twice, the other
        // two closings from addCombo and addSchedule.
        QCOMPARE(menu.size(), 6);

        // The deck going away disables the button and takes an open menu with it.
        model.toggleAddMenu();
        QSignalSpy can(&model, &ActionsModel::canAddChanged);
        // Nothing settles between this change and the checks, so the model has to react within
        // setState.
        live.store().setState([](State &s) { s.hotkeys.clear(); });
        QCOMPARE(can.size(), 1);
        QVERIFY(!model.canAdd());
        QVERIFY(!model.addMenuOpen());
    }

    // Right-click passes kind, the record and the pointer position; the lock button flips the
    // lock without starting; a drop reorders actionOrder and stores it; the view switch writes
    // comboView.
    void menuLockReorderAndView() {
        Live live;
        live.put({makeCombo("c1"), makeCombo("c2")}, {makeSchedule("s1")}, {"c1", "c2", "s1"});
        ActionsModel model(live.h.storeObject.get());
        // Declared after the model, so it is destroyed first and never outlives what it watches.
        const auto tester = conformanceTester(&model);

        model.openContextMenu("s1", 120.5, 300);
        // Takes a copy, because the next context menu replaces the one held in the state.
        const Json menu = live.state().ctxMenu;
        QCOMPARE(toQt(menu.value("kind", "")), QStringLiteral("schedule"));
        QCOMPARE(toQt(menu.at("target").value("id", "")), QStringLiteral("s1"));
        QCOMPARE(toQt(menu.at("target").value("name", "")), QStringLiteral("Cycle s1"));
        QCOMPARE_JSON(menu.at("pos"), (Json{{"x", 120.5}, {"y", 300.0}}));
        model.openContextMenu("c2", 4, 5);
        QCOMPARE(toQt(live.state().ctxMenu.value("kind", "")), QStringLiteral("combo"));

        // The combo must stay inactive after this, which shows that the lock button does not pass
        // its click on to the card.
        model.toggleLock("c1");
        QVERIFY(live.state().combo("c1")->locked.value_or(false));
        QVERIFY(!live.state().combo("c1")->active);
        model.toggleLock("s1");
        QVERIFY(live.state().schedules[0].locked.value_or(false));
        QVERIFY(live.state().runningSchedules.isEmpty());

        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // The dragged item takes the place of the one it is dropped on: s1 goes from index 2 to 0,
        // and c1 and c2 move down by one.
        model.reorder("s1", "c1");
        QCOMPARE(live.state().actionOrder, (QStringList{"s1", "c1", "c2"}));
        QCOMPARE(keysOf(model.rows()), (QStringList{"s1", "c1", "c2"}));
        // One move and no reset, so a view can keep its items and animate the change.
        QCOMPARE(moved.size(), 1);
        QCOMPARE(reset.size(), 0);
        // Read back from the profile of the loaded model, since a changed state alone would not
        // prove that the order was stored.
        const Json profile = *live.h.config.getModelProfile("m1");
        QCOMPARE(toQt(profile.at("actionOrder").dump()), QStringLiteral(R"(["s1","c1","c2"])"));
        // Dropping an item on itself must leave the order alone and not remove the id.
        model.reorder("c2", "c2");
        QCOMPARE(live.state().actionOrder, (QStringList{"s1", "c1", "c2"}));

        QVERIFY(!model.gridView());
        QSignalSpy view(&model, &ActionsModel::viewChanged);
        model.setView("grid");
        QVERIFY(model.gridView());
        QCOMPARE(view.size(), 1);
        QCOMPARE(toQt(live.h.config.loadConfig().value("comboView", "")), QStringLiteral("grid"));
    }

    // The row list follows a new list with inserts, removals, moves and per-role dataChanged,
    // never a reset.
    void rowUpdatesTouchOnlyWhatChanged_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("moved");
        QTest::newRow("same") << QStringList{"a", "b", "c"} << QStringList{"a", "b", "c"} << 0 << 0
                              << 0;
        // Two moves rather than one, which fits a list put in order from the front: b is pulled up
        // to give b, a, c, d, then c to give b, c, a, d.
        QTest::newRow("one moved down")
            << QStringList{"a", "b", "c", "d"} << QStringList{"b", "c", "a", "d"} << 0 << 0 << 2;
        // Here the first place already needs d, and after that single move the rest is in order.
        QTest::newRow("one moved up")
            << QStringList{"a", "b", "c", "d"} << QStringList{"d", "a", "b", "c"} << 0 << 0 << 1;
        QTest::newRow("insert and remove")
            << QStringList{"a", "b", "c"} << QStringList{"x", "a", "c", "y"} << 2 << 1 << 0;
        QTest::newRow("from empty") << QStringList{} << QStringList{"a", "b"} << 2 << 0 << 0;
        QTest::newRow("to empty") << QStringList{"a", "b"} << QStringList{} << 0 << 2 << 0;
    }
    void rowUpdatesTouchOnlyWhatChanged() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        const auto rowsFor = [](const QStringList &keys, const QString &suffix = {}) {
            QList<QVariantMap> rows;
            for (const auto &k : keys)
                rows.push_back({{"key", k}, {"label", k + suffix}});
            return rows;
        };
        // Roles are numbered in the order of this list, starting at Qt::UserRole + 1, so key is
        // the first and label the second. The role checks below rely on that order.
        KeyedRowModel model({"key", "label"});
        const auto tester = conformanceTester(&model);
        // The first fill comes before the spies, so its inserts are not counted.
        model.setRows(rowsFor(before));
        QSignalSpy ins(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy rem(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy mov(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy res(&model, &QAbstractItemModel::modelReset);
        QSignalSpy dat(&model, &QAbstractItemModel::dataChanged);
        model.setRows(rowsFor(after));
        QTEST(int(ins.size()), "inserted");
        QTEST(int(rem.size()), "removed");
        QTEST(int(mov.size()), "moved");
        QCOMPARE(res.size(), 0);
        // Rows that merely move, or stay as they were, must not report changed data.
        QCOMPARE(dat.size(), 0);
        QStringList shown;
        for (int i = 0; i < model.rowCount(); ++i)
            shown << model.data(model.index(i), Qt::UserRole + 1).toString();
        QCOMPARE(shown, after);

        // A value change of one row touches that row and that role only.
        if (after.size() >= 2) {
            auto changed = rowsFor(after);
            // The key stays the same, so the model has to recognise the row and update it instead
            // of removing and inserting it.
            changed[1]["label"] = QStringLiteral("new");
            model.setRows(changed);
            QCOMPARE(dat.size(), 1);
            QCOMPARE(dat[0][0].value<QModelIndex>().row(), 1);
            QCOMPARE(dat[0][2].value<QList<int>>(), (QList<int>{Qt::UserRole + 2}));
        }
    }

    // A drag starts at 6 px of movement; the drop place is the closest centre, the first of
    // equally close ones.
    void dragThresholdAndDropPlace_data() {
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<bool>("drag");
        QTest::newRow("still") << QPointF(0, 0) << false;
        QTest::newRow("5.9 down") << QPointF(0, 5.9) << false;
        QTest::newRow("6 down") << QPointF(0, 6) << true;
        QTest::newRow("6 left") << QPointF(-6, 0) << true;
        // The straight-line distance counts, not the single axes: 4.3 each way gives about 6.08
        // and starts a drag, while 4 each way gives about 5.66 and does not.
        QTest::newRow("diagonal 4.3") << QPointF(4.3, 4.3) << true;
        QTest::newRow("diagonal 4") << QPointF(4, 4) << false;
    }
    void dragThresholdAndDropPlace() {
        QFETCH(QPointF, delta);
        QTEST(reorder::isDragMovement(delta), "drag");
        const QList<QPointF> centres{{0, 22}, {0, 70}, {0, 118}};
        QCOMPARE(reorder::closestCentre(centres, {0, 10}), 0);
        // 46 lies 24 from both 22 and 70. At 47 the distances are 25 and 23, which tips the choice
        // to the second centre.
        QCOMPARE(reorder::closestCentre(centres, {0, 46}), 0); // tie between 0 and 1: the first
        QCOMPARE(reorder::closestCentre(centres, {0, 47}), 1);
        QCOMPARE(reorder::closestCentre(centres, {0, 500}), 2);
        // Without centres there is no drop place, and callers have to handle -1 before using the
        // result as an index.
        QCOMPARE(reorder::closestCentre(QList<QPointF>{}, {0, 0}), -1);
    }

    // While one row is dragged the others shift to the places the drop gives them: the slots
    // shown are the order the rows take when the dragged row is moved to the drop place.
    void draggedRowsShiftAsTheDropWillOrderThem() {
        const int n = 5;
        // The loops include -1, which stands for no dragged row or no drop place. In either case
        // the rows keep their own slots.
        for (int drag = -1; drag < n; ++drag)
            for (int drop = -1; drop < n; ++drop) {
                QList<int> dropped(n);
                for (int i = 0; i < n; ++i)
                    dropped[i] = i;
                if (drag >= 0 && drop >= 0)
                    dropped.move(drag, drop);
                // Filled with -1 so that mistakes show: if two rows claimed the same slot, another
                // slot would keep -1 and the comparison would fail.
                QList<int> shown(n, -1);
                for (int row = 0; row < n; ++row)
                    shown[reorder::slotOf(row, drag, drop)] = row;
                QVERIFY2(shown == dropped,
                         qPrintable(QStringLiteral("drag %1 over %2").arg(drag).arg(drop)));
            }
        // Dragging row 3 over row 0 gives the order 3, 0, 1, 2, 4, so row 1 shifts to slot 2, row
        // 3 takes slot 0 and row 4 stays.
        QCOMPARE(reorder::slotOf(1, 3, 0), 2);
        QCOMPARE(reorder::slotOf(3, 3, 0), 0);
        QCOMPARE(reorder::slotOf(4, 3, 0), 4);
    }

    // The column in QML: cards for combos and schedules, a click on a card switches its combo,
    // a right-click opens its context menu; rendered in both themes and both views.
    void columnDrawsAndForwardsClicks() {
        Live live;
        Combo on = makeCombo("c2", 3, true);
        on.name = QStringLiteral("Happy sparkle mode");
        on.icon = QStringLiteral("f-smile");
        // Mixes active, locked, running and plain items, so that each rendering shows their marks
        // side by side.
        live.put({makeCombo("c1"), on, makeCombo("c3", 1, false, true)},
                 {makeSchedule("s1", {makeStep("gap", 30), makeStep("hotkey", 1, "m")}, 3),
                  makeSchedule("s2", {makeStep("gap", 5)}, 1, true)},
                 {"c1", "c2", "s1", "c3", "s2"});
        live.h.engine->schedules().triggerSchedule("s1");

        // Without animations every change shows at once, so nothing here waits for real time.
        live.h.storeObject->setReducedMotion(true);
        QuickSnippet view;
        QVERIFY2(view.load(QStringLiteral("ActionsColumn { anchors.fill: parent; "
                                          "anchors.margins: 12 }"),
                           QSize(300, 560)),
                 qPrintable(view.errors().join('\n')));
        // Checked again after a successful load, since messages may have been collected without
        // making the load fail.
        QVERIFY2(view.errors().isEmpty(), qPrintable(view.errors().join('\n')));

        for (const char *theme : {"light", "dark"}) {
            for (const char *v : {"grid", "list"}) {
                live.services().settings().setTheme(theme);
                live.services().settings().setComboView(v);
                view.saveRendering(QStringLiteral("actions-%1-%2").arg(theme, v));
            }
        }
        live.services().settings().setTheme("light");

        // Looked up after the last view change, so the clicks below go to the card of the list
        // view, the one the loop ends on.
        QQuickItem *card = findItem(view.root(), "action-c1");
        QVERIFY(card);
        // Mouse events take window coordinates, so the centre of the card is mapped out of its own
        // coordinate system first.
        const QPointF centre = card->mapToScene(QPointF(card->width() / 2, card->height() / 2));
        QTest::mouseClick(view.window(), Qt::LeftButton, {}, centre.toPoint());
        QVERIFY(live.state().combo("c1")->active);
        QTest::mouseClick(view.window(), Qt::RightButton, {}, centre.toPoint());
        QCOMPARE(toQt(live.state().ctxMenu.value("kind", "")), QStringLiteral("combo"));
        // toPoint rounds the click to whole pixels, so this exact match needs a whole number as
        // the centre. A change of the width or the margins can upset it.
        QCOMPARE(live.state().ctxMenu.at("pos").at("x").get<double>(), centre.x());

        // The add button opens its menu; its first entry opens the combo editor.
        QQuickItem *add = findItem(view.root(), "actionsAdd");
        QVERIFY(add);
        QTest::mouseClick(view.window(), Qt::LeftButton, {},
                          add->mapToScene(QPointF(16, 16)).toPoint());
        // The point clicked next is relative to this menu and has to land on its first entry, so a
        // new entry order or a different row height affects it.
        QQuickItem *menu = findItem(view.root(), "actionsAddMenu");
        QVERIFY(menu && menu->isVisible());
        view.saveRendering("actions-add-menu");
        QTest::mouseClick(view.window(), Qt::LeftButton, {},
                          menu->mapToScene(QPointF(60, 25)).toPoint());
        QCOMPARE_JSON(live.state().dialog, (Json{{"type", "combo"}}));
        // Can be checked without waiting because reduced motion leaves no closing animation during
        // which the menu would still be visible.
        QVERIFY(!menu->isVisible());
    }
};

// The moc output included after this is needed because the Q_OBJECT class is defined in a source
// file, and it has to come after the class definition.
KUMOPAD_TEST(ActionsTest)
#include "tst_actions.moc"
