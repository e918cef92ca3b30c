/*
 * Checks the editors for combos, schedules, the perma loop, hotkey rules, exclusive groups and
 * scan settings, from their C++ models up to their QML panels. EditorsFixture connects to a fake
 * peer and builds a known deck; a test then opens an editor on the fixture's context, changes the
 * editor's own copy and compares the store before and after save() or start(). The rule most tests
 * guard is that nothing reaches the store until then, and that saving keeps the fields the dialog
 * does not show. List models are often watched by a conformance tester while they change. The
 * later tests load the panels in a window, type, click and drag.
 */
#include "editors/comboeditor.h"
#include "editors/groupeditor.h"
#include "editors/permaloopeditor.h"
#include "editors/ruleeditor.h"
#include "editors/scansettings.h"
#include "editors/scheduleeditor.h"
#include "editors/steplistmodel.h"
#include "testmain.h"
#include "viewharness.h"

#include "storage/profile.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kumopad;
using namespace kumopad::testing;

namespace {

// A connected deck of four hotkeys in two categories (Face: a, b; Body: c; d uncategorized),
// two combos and two schedules, in English.
struct EditorsFixture {
    UiHarness ui;

    // The order matters. The peer needs its hotkeys before ui.start(), because the deck is filled
    // from them on connecting. The two settle calls let that finish, and only then can categories
    // be given to the entries in the state.
    explicit EditorsFixture(const Json &settings = Json{{"language", "English"}}) {
        ui.configure(settings);
        ui.peer(8001).hotkeys = Json::array({
            vtsHotkey("a", "Smile wide", "ToggleExpression", "smile.exp3.json"),
            vtsHotkey("b", "Angry face", "ToggleExpression", "angry.exp3.json"),
            vtsHotkey("c", "Wave hand", "TriggerAnimation"),
            vtsHotkey("d", "Blush", "ToggleExpression", "blush.exp3.json"),
        });
        ui.start();
        ui.settle();
        ui.settle(100);
        store().setState([](State &s) {
            s.categories = {Category{"Face", "Face", std::nullopt, Json::object()},
                            Category{"Body", "Body", std::nullopt, Json::object()}};
            // Goes over the hotkeys that came from the peer. Run before the connection is up, it
            // would find an empty list and leave the deck without categories.
            for (HotkeyEntry &h : s.hotkeys)
                h.cat = h.id == "a" || h.id == "b" ? std::optional<QString>("Face")
                        : h.id == "c"              ? std::optional<QString>("Body")
                                                   : std::nullopt;
            Combo big;
            big.id = "c1";
            big.name = "Big";
            big.members = {"a"};
            Combo zed;
            zed.id = "c2";
            // The second combo sorts before the first by name, so a test can tell list order (Big,
            // Alpha) from name order (Alpha, Big).
            zed.name = "Alpha";
            s.combos = {big, zed};
            Schedule one;
            one.id = "s1";
            one.name = "Morning";
            Schedule two;
            two.id = "s2";
            two.name = "Evening";
            s.schedules = {one, two};
        });
    }
    AppStore &store() { return *ui.store; }
    Services &services() { return *ui.services; }
    Engine &engine() { return *ui.engine; }
    // Carries no host. The one test that needs a file chooser builds its own context with a third
    // argument.
    EditorContext context() { return EditorContext(ui.services.get(), ui.engine.get()); }
    // A view of the live state, not a copy. A reference or pointer into one of its lists should be
    // fetched again after a save, as the list may have been replaced.
    const State &state() { return ui.store->state(); }
    // Sets the whole deck, not just the hotkeys named: those in the list go on and the others go
    // off. The order of the ids makes no difference.
    void setEnabled(const QStringList &on) {
        store().setState([&](State &s) {
            for (HotkeyEntry &h : s.hotkeys)
                h.enabled = on.contains(h.id);
        });
    }
};

// Reads one role of every row as text, so flags arrive as "true" or "false" and positions as "1",
// "2". One comparison then covers content, order and row count.
QStringList column(const QAbstractItemModel &model, int role) {
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.data(model.index(r, 0), role).toString();
    return out;
}

// Lets a test write a request as a braced list and hand it over as the QVariant that QML would
// pass.
QVariant requestOf(const QVariantMap &map) { return QVariant(map); }

// The defaults describe a plain step: no delay, no unit, mode toggle. Tests compare whole steps,
// so an expected value written with this helper also checks that the fields left out are at these
// defaults.
ScheduleStep step(const QString &action, const QString &target, double delay = 0,
                  std::optional<QString> unit = std::nullopt,
                  const QString &mode = QStringLiteral("toggle")) {
    ScheduleStep s;
    s.action = action;
    s.target = target;
    s.delay = delay;
    s.unit = unit;
    s.mode = mode;
    return s;
}

// The platform's file chooser and message box, scripted.
class ChooserHost : public RecordingHost {
public:
    std::optional<QString> chosen;
    // The extensions of the filters offered, joined into one flat list. They pile up from call to
    // call, so the list is checked after the first upload.
    QStringList filters;
    QStringList messages;
    QCoro::Task<std::optional<QString>> chooseOpenFile(QList<FileFilter> offered) override {
        for (const FileFilter &f : offered)
            filters << f.extensions;
        co_return chosen;
    }
    QCoro::Task<> showMessage(QString text) override {
        messages << text;
        co_return;
    }
};

} // namespace

class EditorsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every number field keeps what is typed and limits it when it loses focus, never rounding.
    void numberFieldsLimitWhenLeft_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::newRow("gap 0") << "gap"
                               << "0" << 1.0;
        QTest::newRow("gap 1200") << "gap"
                                  << "1200" << 999.0;
        QTest::newRow("gap 2.5 kept") << "gap"
                                      << "2.5" << 2.5;
        // Text that is no number gives the lowest value allowed, here 1; the cooldown and hold
        // rows do the same with 0 and 0.1.
        QTest::newRow("gap not a number") << "gap"
                                          << "abc" << 1.0;
        // Empty text is treated in two ways. Gap and play count fall to 1, while cooldown and hold
        // time keep the last number they had.
        QTest::newRow("gap empty") << "gap"
                                   << "" << 1.0;
        QTest::newRow("play count empty") << "playCount"
                                          << "" << 1.0;
        QTest::newRow("play count 5000") << "playCount"
                                         << "5000" << 999.0;
        // Spaces around the number are accepted, and a fraction stays even in a count.
        QTest::newRow("play count 2.5") << "playCount"
                                        << " 2.5 " << 2.5;
        QTest::newRow("cooldown 400") << "cooldown"
                                      << "400" << 300.0;
        QTest::newRow("cooldown 2.25 unrounded") << "cooldown"
                                                 << "2.25" << 2.25;
        QTest::newRow("cooldown negative") << "cooldown"
                                           << "-4" << 0.0;
        QTest::newRow("cooldown not a number") << "cooldown"
                                               << "x1" << 0.0;
        // The 12 is the cooldown that the test stores for hotkey a before it opens the editor.
        QTest::newRow("cooldown empty keeps last") << "cooldown"
                                                   << "" << 12.0;
        QTest::newRow("hold 0") << "holdSec"
                                << "0" << 0.1;
        QTest::newRow("hold 99") << "holdSec"
                                 << "99" << 60.0;
        QTest::newRow("hold not a number") << "holdSec"
                                           << "--" << 0.1;
        // Nothing is stored for the scan in this test, so 2.5 is the hold time the settings start
        // with.
        QTest::newRow("hold empty keeps last") << "holdSec"
                                               << "" << 2.5;
        QTest::newRow("blink speed 20") << "blinkSpeed"
                                        << "20" << 50.0;
        QTest::newRow("closed smile 0") << "closeSmile"
                                        << "0" << 0.0;
    }
    // Picks the editor that owns the field, commits the text and checks two values: the one handed
    // back for display and the one the editor holds. They must agree, or the field would show
    // something other than what gets saved.
    void numberFieldsLimitWhenLeft() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(double, expected);
        EditorsFixture f;
        // No row expects -1, so a branch that forgot to set the value would fail.
        double shown = -1;
        if (field == "gap") {
            StepListModel steps;
            // A gap in an otherwise empty list, so it is row 0. The gap needs no deck, which is
            // why this model works without a context.
            steps.addGap();
            shown = steps.commitDelay(0, text);
            QCOMPARE(steps.steps().at(0).delay, expected);
        } else if (field == "playCount") {
            ScheduleEditor editor(f.context());
            // Puts a number other than 1 in the field first, so the 1 expected for empty text
            // cannot be a leftover starting value.
            editor.typedPlayCount("7");
            shown = editor.commitPlayCount(text);
            QCOMPARE(editor.playCount(), expected);
        } else if (field == "cooldown") {
            // Stored before open(), which loads the hotkey's rule into the editor.
            f.services().profiles().setHotkeyMeta("a", Json{{"cooldown", 12}});
            RuleEditor editor(f.context());
            editor.open("cooldown", "a");
            editor.typedSeconds(text); // an empty field keeps the last value while typing
            shown = editor.commitSeconds(text);
            QCOMPARE(editor.seconds(), expected);
        } else {
            ScanSettings scan(f.context());
            shown = scan.commitNumber(field, text);
            QCOMPARE(scan.values().value(field).toDouble(), expected);
        }
        QCOMPARE(shown, expected);
    }

    // Separates typing from leaving a field: typedNumber takes 75 although the limit is 60, and
    // ignores text it cannot use.
    void typingTakesAnyNumberAndIgnoresTheRest() {
        EditorsFixture f;
        ScanSettings scan(f.context());
        scan.typedNumber("holdSec", "75");
        QCOMPARE(scan.values().value("holdSec").toDouble(), 75.0); // limited only when left
        scan.typedNumber("holdSec", "");
        // Digits with an exponent do not count as a number while typing, just like the empty text
        // before; the 75 stays.
        scan.typedNumber("holdSec", "1e3");
        QCOMPARE(scan.values().value("holdSec").toDouble(), 75.0);
        // config() is what a start would use, and it applies the limits itself: 75 becomes 60 even
        // though the field was never committed.
        QCOMPARE(scan.config().holdSec, 60.0); // starting limits what was never left
        QCOMPARE(numberText(2.5), QStringLiteral("2.5"));
        QCOMPARE(numberText(300), QStringLiteral("300"));
        // The sum is 0.30000000000000004 in a double; the text must not show that tail.
        QCOMPARE(numberText(0.1 + 0.2), QStringLiteral("0.3"));
    }

    // Combo editor

    void newComboSavedUnchangedIsTheDefault() {
        EditorsFixture f;
        ComboEditor editor(f.context());
        editor.setRequest(requestOf({{"type", "combo"}}));
        QVERIFY(editor.isNew());
        editor.save();
        QCOMPARE(f.state().combos.size(), 3);
        const Combo &c = f.state().combos.last();
        QCOMPARE(c.name, QStringLiteral("New Combo"));
        QCOMPARE(c.mode, QStringLiteral("toggle"));
        QVERIFY(c.members.isEmpty());
        QCOMPARE(c.icon, QStringLiteral("link"));
        QVERIFY(!c.active);
        // "c" and the creation time (ids made in the same millisecond move on by one).
        QVERIFY(c.id.startsWith('c'));
        QVERIFY(c.id.mid(1).toLongLong() >= f.ui.clock.wallMs());
        QCOMPARE(f.state().actionOrder.last(), c.id);
    }

    // Goes from toggle to snapshot, captures again, and returns to toggle. Choosing the snapshot
    // replaces the members, b included, with what is on at that moment.
    void snapshotCapturesWhatIsOnAndToggleEmpties() {
        EditorsFixture f;
        f.setEnabled({"d", "a", "c"});
        ComboEditor editor(f.context());
        // The tester has to stay alive to watch the model, so it is kept in a variable for the
        // rest of the test although nothing reads it.
        const auto tester = conformanceTester(editor.entries());
        QCOMPARE(editor.entries()->count(), 4);
        editor.toggleMember("b");
        editor.chooseSnapshot();
        QCOMPARE(editor.mode(), QStringLiteral("snapshot"));
        // The hotkeys were switched on as d, a, c; the members come out in the order of the deck
        // instead.
        QCOMPARE(editor.members(), QStringList({"a", "c", "d"})); // deck order
        // In snapshot mode the list offers the captured hotkeys and leaves out b, which is off.
        QCOMPARE(editor.entries()->ids(), QStringList({"a", "c", "d"}));
        editor.toggleMember("c");
        QCOMPARE(editor.members(), QStringList({"a", "d"}));
        // A member taken out of the snapshot keeps its row and merely loses its tick, so it can be
        // put back.
        QCOMPARE(column(*editor.entries(), PickListModel::CheckedRole),
                 QStringList({"true", "false", "true"}));
        // Capturing again takes the deck as it is now.
        f.setEnabled({"b"});
        // The rows follow the deck as soon as it changes, before a new capture; the members are
        // then taken by the second chooseSnapshot().
        QCOMPARE(editor.entries()->ids(), QStringList({"b"}));
        editor.chooseSnapshot();
        QCOMPARE(editor.members(), QStringList({"b"}));
        // Leaving the snapshot drops its members, since they were a record of the deck and not a
        // choice made by hand.
        editor.chooseToggle();
        QCOMPARE(editor.mode(), QStringLiteral("toggle"));
        QVERIFY(editor.members().isEmpty());
        editor.toggleMember("a");
        editor.chooseToggle(); // already toggle: nothing changes
        QCOMPARE(editor.members(), QStringList({"a"}));
    }

    // A tab filters what is listed, not what is chosen: b is picked under Face and c under Body,
    // and both must still be members under "all".
    void membersHiddenByATabStayMembers() {
        EditorsFixture f;
        ComboEditor editor(f.context());
        const auto tester = conformanceTester(editor.entries());
        // The tabs are "all", Face and Body. Hotkey d has no category, so it is listed under "all"
        // alone.
        QCOMPARE(editor.tabs().size(), 3);
        editor.setTab("Face");
        QCOMPARE(editor.entries()->ids(), QStringList({"a", "b"}));
        editor.toggleMember("b");
        editor.setTab("Body");
        QCOMPARE(editor.entries()->ids(), QStringList({"c"}));
        editor.toggleMember("c");
        editor.setTab("all");
        QCOMPARE(editor.entries()->ids(), QStringList({"a", "b", "c", "d"}));
        QCOMPARE(editor.members(), QStringList({"b", "c"}));
        // The spies start after the tab changes, so they count the signals of one toggle and
        // nothing earlier.
        QSignalSpy rows(editor.entries(), &QAbstractItemModel::dataChanged);
        QSignalSpy resets(editor.entries(), &QAbstractItemModel::modelReset);
        editor.toggleMember("a");
        QCOMPARE(rows.size(), 1); // one row re-drawn, the list is not rebuilt
        QCOMPARE(resets.size(), 0);
        // Members keep the order in which they were chosen, so a comes last although it is first
        // in the deck.
        QCOMPARE(editor.members(), QStringList({"b", "c", "a"})); // appended at the end
    }

    // The request holds just id, name and members. The active and locked flags are set in the
    // store alone, so they survive only if save() starts from the stored combo and not from the
    // request.
    void editingKeepsWhatTheDialogDoesNotEdit() {
        EditorsFixture f;
        f.store().setState([](State &s) {
            s.combos[0].active = true;
            s.combos[0].locked = true;
        });
        ComboEditor editor(f.context());
        editor.setRequest(requestOf(
            {{"type", "combo"},
             {"target",
              QVariantMap{{"id", "c1"}, {"name", "Big"}, {"members", QStringList{"a"}}}}}));
        QVERIFY(!editor.isNew());
        QCOMPARE(editor.name(), QStringLiteral("Big"));
        QCOMPARE(editor.members(), QStringList({"a"}));
        editor.setName("  Bigger ");
        editor.toggleMember("b");
        editor.save();
        const Combo &c = f.state().combos.first();
        QCOMPARE(c.name, QStringLiteral("  Bigger ")); // as typed
        QCOMPARE(c.members, QStringList({"a", "b"}));
        QVERIFY(c.active);
        QCOMPARE(c.locked, std::optional<bool>(true));
        // Still two combos: the save replaced c1 in place and did not append a copy.
        QCOMPARE(f.state().combos.size(), 2);
    }

    // Uploads three times with one editor: a broken file, a cancelled chooser and a good picture.
    // The first two must leave the star alone, and only the broken file may produce a message.
    void uploadedPictureBecomesTheIcon() {
        EditorsFixture f;
        QTemporaryDir dir;
        const QString broken = dir.filePath("broken.png");
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        // The file object lives until the test ends, so it is closed by hand; otherwise the text
        // might not be on disk when the editor reads it.
        file.close();
        // Twice as wide as high and larger than the 128 px limit, so the stored picture must be
        // 128 by 64.
        QImage big(400, 200, QImage::Format_ARGB32);
        big.fill(Qt::red);
        const QString good = dir.filePath("good.png");
        QVERIFY(big.save(good));

        ChooserHost host;
        ComboEditor editor(EditorContext(&f.services(), &f.engine(), &host));
        editor.setIcon("star");
        host.chosen = broken;
        editor.upload();
        QCOMPARE(host.filters, QStringList({"png", "jpg", "jpeg", "gif", "bmp", "webp"}));
        QCOMPARE(editor.icon(), QStringLiteral("star"));
        QCOMPARE(host.messages, QStringList({"Image failed to load"}));
        host.chosen.reset(); // the chooser cancelled
        editor.upload();
        QCOMPARE(editor.icon(), QStringLiteral("star"));
        QCOMPARE(host.messages.size(), 1);
        host.chosen = good;
        editor.upload();
        QVERIFY(editor.icon().startsWith("img:data:image/png;base64,"));
        // Takes the part after the first comma, which is the base64 text of the data URL; that
        // alphabet has no comma of its own.
        const QImage stored = QImage::fromData(
            QByteArray::fromBase64(editor.icon().section(',', 1).toLatin1()), "PNG");
        QCOMPARE(stored.size(), QSize(128, 64));
        QCOMPARE(host.messages.size(), 1);
    }

    // Step lists

    void stepsAreAddedAsTheEditorsMakeThem() {
        EditorsFixture f;
        ScheduleEditor editor(f.context());
        StepListModel &steps = *editor.steps();
        const auto tester = conformanceTester(&steps);
        steps.addStep();
        steps.addGap();
        QCOMPARE(steps.steps().at(0), step("hotkey", "a"));
        QCOMPARE(steps.steps().at(1), step("gap", "", 5, "s"));
        // An empty deck gives a step without target.
        f.store().setState([](State &s) { s.hotkeys.clear(); });
        steps.addStep();
        QCOMPARE(steps.steps().at(2).target, QString());
    }

    // The third row edits s1, so the first schedule that can be offered is s2: a schedule must not
    // target itself.
    void changingTheKindTargetsTheFirstOfIt_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("emptyLists");
        QTest::addColumn<QString>("target");
        QTest::newRow("combo") << "combo" << false << "c1";
        QTest::newRow("no combo") << "combo" << true << "";
        QTest::newRow("schedule skips itself") << "schedule" << false << "s2";
        QTest::newRow("back to hotkey") << "hotkey" << false << "a";
    }
    void changingTheKindTargetsTheFirstOfIt() {
        QFETCH(QString, action);
        QFETCH(bool, emptyLists);
        QFETCH(QString, target);
        EditorsFixture f;
        if (emptyLists)
            f.store().setState([](State &s) { s.combos.clear(); });
        // The step starts at hotkey b. Returning to the hotkey kind must therefore pick a, the
        // first one, and not remember b.
        f.store().setState([](State &s) { s.schedules[0].steps = {step("hotkey", "b")}; });
        ScheduleEditor editor(f.context());
        editor.setRequest(requestOf({{"type", "schedule"}, {"editId", "s1"}}));
        StepListModel &steps = *editor.steps();
        // The step is a hotkey step already, so this row goes to combo and back to make a real
        // change of kind.
        if (action == "hotkey")
            steps.setAction(0, "combo");
        steps.setAction(0, action);
        QCOMPARE(steps.steps().at(0).action, action);
        QCOMPARE(steps.steps().at(0).target, target);
    }

    // Editing s2 leaves s1 as the one schedule on offer. The perma loop is not in the list of
    // schedules, so it may target both.
    void scheduleTargetsLeaveOutTheEditedSchedule() {
        EditorsFixture f;
        ScheduleEditor editor(f.context());
        editor.setRequest(requestOf({{"type", "schedule"}, {"editId", "s2"}}));
        const QVariantList offered = editor.steps()->targets("schedule");
        QCOMPARE(offered.size(), 1);
        QCOMPARE(offered[0].toMap().value("value").toString(), QStringLiteral("s1"));
        QCOMPARE(offered[0].toMap().value("label").toString(), QStringLiteral("Morning"));
        PermaLoopEditor loop(f.context());
        QCOMPARE(loop.steps()->targets("schedule").size(), 2);
        QCOMPARE(loop.steps()->targets("hotkey").size(), 4);
        // Big is the first combo, so index 1 is Alpha when the list is not sorted by name.
        QCOMPARE(loop.steps()->targets("combo")[1].toMap().value("label").toString(),
                 QStringLiteral("Alpha")); // list order
    }

    // A step carries a uid that moves with it, while the position is counted from the row. After a
    // move the uids must be reordered and the positions must still read 1, 2, 3, 4.
    void draggedStepKeepsItsIdentity() {
        StepListModel steps;
        const auto tester = conformanceTester(&steps);
        steps.setSteps(
            {step("hotkey", "a"), step("gap", "", 2), step("combo", "c1"), step("hotkey", "d")});
        const QStringList uids = column(steps, StepListModel::UidRole);
        // A move has to be reported as a move. A reset would make a view rebuild its rows,
        // including the one being dragged.
        QSignalSpy moved(&steps, &QAbstractItemModel::rowsMoved);
        QSignalSpy resets(&steps, &QAbstractItemModel::modelReset);
        // The second number is the row where the step ends up: a, gap, c1, d becomes gap, c1, a,
        // d.
        steps.move(0, 2);
        QCOMPARE(moved.size(), 1);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(column(steps, StepListModel::UidRole),
                 QStringList({uids[1], uids[2], uids[0], uids[3]}));
        QCOMPARE(column(steps, StepListModel::TargetRole), QStringList({"", "c1", "a", "d"}));
        QCOMPARE(column(steps, StepListModel::PositionRole), QStringList({"1", "2", "3", "4"}));
        // The same in the other direction: d goes from the last row to the first, and the rest
        // shift down by one.
        steps.move(3, 0);
        QCOMPARE(column(steps, StepListModel::TargetRole), QStringList({"d", "", "c1", "a"}));
        steps.move(0, 9); // outside the list: nothing
        // Row 1 is the gap by now, so d, c1 and a remain, which are the uids 3, 2 and 0 of the
        // original list.
        steps.remove(1);
        QCOMPARE(column(steps, StepListModel::UidRole), QStringList({uids[3], uids[2], uids[0]}));
        QCOMPARE(column(steps, StepListModel::PositionRole), QStringList({"1", "2", "3"}));
    }

    // The choice "toggle" is offered just while the step is set to it. Once changed to "set on",
    // the list is down to the two fixed modes.
    void togglingStepsShowThatTheyToggle() {
        StepListModel steps;
        const auto tester = conformanceTester(&steps);
        steps.setSteps({step("hotkey", "a"), step("hotkey", "b", 0, {}, "set off")});
        QCOMPARE(steps.modeChoices(0), QStringList({"toggle", "set on", "set off"}));
        QCOMPARE(steps.modeChoices(1), QStringList({"set on", "set off"}));
        steps.setMode(0, "set on");
        QCOMPARE(steps.steps().at(0).mode, QStringLiteral("set on"));
        QCOMPARE(steps.modeChoices(0), QStringList({"set on", "set off"}));
        // A mode outside the known ones is ignored and the former value stays.
        steps.setMode(0, "sometimes");
        QCOMPARE(steps.steps().at(0).mode, QStringLiteral("set on"));
        QVERIFY(steps.usesMode(0));
        // Combo steps have no mode to show, but the value stays in the step and is not cleared by
        // the change of kind.
        steps.setAction(1, "combo");
        QVERIFY(!steps.usesMode(1));
        QCOMPARE(steps.steps().at(1).mode, QStringLiteral("set off")); // kept as chosen
    }

    void gapUnitsAndTheListDuration() {
        StepListModel steps;
        steps.setSteps({step("hotkey", "a"), step("gap", "", 90)});
        QCOMPARE(steps.data(steps.index(1), StepListModel::UnitRole).toString(),
                 QStringLiteral("s")); // no unit shows as seconds
        QCOMPARE(steps.count(), 2);
        // 90 without a unit counts as seconds, and 90 / 60 gives 1.5 minutes. The hotkey step adds
        // nothing.
        QCOMPARE(steps.durationText(), QStringLiteral("1.5m"));
        steps.setUnit(1, "h");
        QCOMPARE(steps.durationText(), QStringLiteral("90h"));
        steps.setUnit(0, "m"); // a hotkey step carries no unit
        QCOMPARE(steps.steps().at(0).unit, std::nullopt);
        steps.setUnit(1, "m");
        steps.commitDelay(1, "2");
        // 2 minutes make 120 seconds; the total is in seconds whatever unit the gap uses.
        QCOMPARE(steps.totalSeconds(), 120.0);
    }

    // Schedule editor

    void legacyDelaysOpenAsGapsAndSaveSo() {
        EditorsFixture f;
        f.store().setState([](State &s) {
            s.schedules[0].steps = {step("hotkey", "a", 3, "m"), step("combo", "c1")};
            s.schedules[0].times = 4;
            // Icon and lock are not edited in this dialog, so both must come back unchanged from
            // the save.
            s.schedules[0].icon = "star";
            s.schedules[0].locked = true;
            s.schedules[0].playMode = "loop";
        });
        ScheduleEditor editor(f.context());
        editor.setRequest(requestOf({{"type", "schedule"}, {"editId", "s1"}}));
        QVERIFY(!editor.isNew());
        QCOMPARE(editor.name(), QStringLiteral("Morning"));
        QCOMPARE(editor.playCount(), 4.0);
        const QList<ScheduleStep> expected = {step("gap", "", 3, "m"), step("hotkey", "a"),
                                              step("combo", "c1")};
        QCOMPARE(editor.steps()->steps(), expected);
        editor.save();
        const Schedule &saved = f.state().schedules.first();
        QCOMPARE(saved.steps, expected);
        QCOMPARE(saved.playMode, QStringLiteral("times")); // a loop saved here plays passes
        QCOMPARE(saved.icon, std::optional<QString>("star"));
        QCOMPARE(saved.locked, std::optional<bool>(true));
        // The count stays at two and s1 keeps its place in the action order, so the schedule was
        // replaced and not added again.
        QCOMPARE(f.state().schedules.size(), 2);
        QVERIFY(f.state().actionOrder.contains("s1"));
    }

    void newScheduleWithABlankNameGetsTheDefault_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("English") << "English"
                                 << "New Cycle";
        QTest::newRow("Japanese") << "日本語"
                                  << "新規サイクル";
    }
    // Checks the default name twice: when the editor opens, and again after the name has been
    // overwritten with spaces. It has to come from the language of the running application.
    void newScheduleWithABlankNameGetsTheDefault() {
        QFETCH(QString, language);
        QFETCH(QString, expected);
        EditorsFixture f(Json{{"language", toStd(language)}});
        ScheduleEditor editor(f.context());
        editor.setRequest(requestOf({{"type", "schedule"}, {"startNew", true}}));
        QVERIFY(editor.isNew());
        QCOMPARE(editor.name(), expected);
        editor.setName("   ");
        // Below the smallest count, so 1 is stored.
        editor.commitPlayCount("0");
        editor.steps()->addStep();
        editor.save();
        QCOMPARE(f.state().schedules.size(), 3);
        const Schedule &s = f.state().schedules.last();
        // The editor knows the id of the schedule it made. That is what lets the second save below
        // find it and replace it.
        QCOMPARE(s.id, editor.scheduleId());
        QVERIFY(s.id.startsWith("s"));
        QCOMPARE(s.name, expected);
        QCOMPARE(s.times, 1.0);
        QVERIFY(!s.enabled);
        QCOMPARE(s.playMode, QStringLiteral("times"));
        QCOMPARE(s.steps.size(), 1);
        QCOMPARE(f.state().actionOrder.last(), s.id);
        // The spaces around a schedule's name are cut off, unlike a combo's name, which is stored
        // as typed.
        editor.setName(" Night ");
        editor.save(); // saving again replaces the same schedule
        QCOMPARE(f.state().schedules.size(), 3);
        QCOMPARE(f.state().schedules.last().name, QStringLiteral("Night"));
    }

    // Perma loop

    void permaLoopSaveRestartsOrStopsARunningLoop() {
        EditorsFixture f;
        Schedule loop;
        loop.id = "__perma";
        loop.name = "My loop";
        loop.enabled = true;
        loop.playMode = "loop";
        // The step has a delay of 2, so the editor opens it as a gap and a hotkey: two steps, and
        // three after addGap().
        loop.steps = {step("hotkey", "a", 2)};
        f.engine().schedules().setPermaLoop(loop);
        f.engine().schedules().startPermaLoop();
        QVERIFY(f.state().runningSchedules.contains("__perma"));

        PermaLoopEditor editor(f.context());
        QCOMPARE(editor.steps()->steps(),
                 QList<ScheduleStep>({step("gap", "", 2, std::nullopt), step("hotkey", "a")}));
        editor.steps()->addGap();
        editor.save();
        QVERIFY(f.state().runningSchedules.contains("__perma")); // restarted with the new steps
        QCOMPARE(f.state().permaLoop->steps.size(), 3);
        QCOMPARE(f.state().permaLoop->name, QStringLiteral("My loop"));
        QVERIFY(f.state().permaLoop->enabled);
        // The stored loop had no icon; saving gives it one.
        QCOMPARE(f.state().permaLoop->icon, std::optional<QString>("reload"));

        // Empties the editor's own list. The loop in the store keeps its three steps until the
        // save, which then stores none and ends the running loop.
        editor.resetSteps();
        QCOMPARE(f.state().permaLoop->steps.size(), 3); // nothing stored before Save
        editor.save();
        QVERIFY(f.state().permaLoop->steps.isEmpty());
        QVERIFY(!f.state().runningSchedules.contains("__perma"));
    }

    // Nothing is stored at first, so the editor opens empty and the save has to supply id, name
    // and play mode itself. Unlike in the test above, there is no enabled flag to carry over, so
    // the loop stays off.
    void firstPermaLoopIsNamedAndOff() {
        EditorsFixture f;
        PermaLoopEditor editor(f.context());
        QCOMPARE(editor.steps()->count(), 0);
        editor.steps()->addStep();
        editor.save();
        QCOMPARE(f.state().permaLoop->id, QStringLiteral("__perma"));
        QCOMPARE(f.state().permaLoop->name, QStringLiteral("Continuous loop"));
        QCOMPARE(f.state().permaLoop->playMode, QStringLiteral("loop"));
        QVERIFY(!f.state().permaLoop->enabled);
        QVERIFY(f.state().runningSchedules.isEmpty()); // saving does not start it
    }

    // Rules

    void secondsDialogStoresOnlyItsField_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("cooldown") << "cooldown";
        QTest::newRow("autorevert") << "autorevert";
    }
    // The two dialogs share one editor, and the kind decides which number it shows and saves. All
    // three rules are set beforehand so that a save touching a neighbour would be noticed.
    void secondsDialogStoresOnlyItsField() {
        QFETCH(QString, kind);
        EditorsFixture f;
        const Json rules{
            {"cooldown", 5},
            {"autorevert", 8},
            {"conditions",
             Json::array({Json{{"hotkeyId", "b"}, {"kind", "hotkey"}, {"state", "off"}}})}};
        f.services().profiles().setHotkeyMeta("a", rules);
        RuleEditor editor(f.context());
        editor.setRequest(requestOf({{"type", kind}, {"target", QVariantMap{{"id", "a"}}}}));
        QCOMPARE(editor.seconds(), kind == "cooldown" ? 5.0 : 8.0);
        // Over the limit, so 300 is stored in the field of this kind; the other one keeps its 5 or
        // 8.
        editor.commitSeconds("400");
        editor.save();
        const HotkeyEntry *h = f.state().hotkey("a");
        QCOMPARE(h->cooldown, kind == "cooldown" ? 300.0 : 5.0);
        QCOMPARE(h->autorevert, kind == "autorevert" ? 300.0 : 8.0);
        QCOMPARE(h->conditions.size(), 1);

        // "Clear current setting" clears all three rules, whichever dialog it is in.
        editor.resetRules();
        // The hotkey is looked up anew after the reset instead of reusing h, which pointed into
        // the state before it changed.
        QCOMPARE(f.state().hotkey("a")->cooldown, 0.0);
        QCOMPARE(f.state().hotkey("a")->autorevert, 0.0);
        QVERIFY(f.state().hotkey("a")->conditions.isEmpty());
    }

    // Edits, adds and removes conditions and checks in the middle that the stored one is
    // untouched. The save then writes the edited list as a whole.
    void conditionsAreEditedOnACopy() {
        EditorsFixture f;
        f.services().profiles().setHotkeyMeta(
            "c",
            Json{{"conditions",
                  Json::array({Json{{"hotkeyId", "a"}, {"kind", "hotkey"}, {"state", "on"}}})}});
        RuleEditor editor(f.context());
        const auto tester = conformanceTester(editor.conditions());
        editor.setRequest(
            requestOf({{"type", "conditions"}, {"target", QVariantMap{{"id", "c"}}}}));
        QCOMPARE(editor.conditions()->count(), 1);
        // A target is written as kind and id with a colon between them. On saving it is split
        // again, so combo:c2 becomes the kind combo and the id c2; hotkeyId holds the id of a
        // combo in that case.
        editor.setConditionTarget(0, "combo:c2");
        editor.setConditionState(0, "off");
        // A new condition starts at the first hotkey of the deck, which is why the second row
        // reads hotkey:a.
        editor.addCondition();
        QCOMPARE(column(*editor.conditions(), ConditionListModel::TargetValueRole),
                 QStringList({"combo:c2", "hotkey:a"}));
        // Not saved: the hotkey keeps its conditions (Cancel).
        QCOMPARE(f.state().hotkey("c")->conditions.first().kind, QStringLiteral("hotkey"));
        editor.removeCondition(1);
        editor.save();
        const QList<Condition> saved = f.state().hotkey("c")->conditions;
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first().kind, QStringLiteral("combo"));
        QCOMPARE(saved.first().hotkeyId, QStringLiteral("c2"));
        QCOMPARE(saved.first().state, QStringLiteral("off"));
    }

    // Hotkeys and actions are sorted by name within their own group, and a heading row comes
    // before each group. Alpha is ahead of Big here, although the combos are stored the other way
    // round.
    void conditionTargetsAreGroupedAndSortedByName() {
        EditorsFixture f;
        RuleEditor editor(f.context());
        editor.open("conditions", "a");
        QStringList labels;
        for (const QVariant &v : editor.targetOptions())
            labels << v.toMap().value("label").toString();
        QCOMPARE(labels, QStringList({"Hotkeys", "Angry face", "Blush", "Smile wide", "Wave hand",
                                      "Actions", "Alpha", "Big"}));
        QVERIFY(editor.targetOptions().first().toMap().value("header").toBool());
        // Index 0 is the heading, so the first target is at 1: Angry face, which is hotkey b.
        QCOMPARE(editor.targetOptions()[1].toMap().value("value").toString(),
                 QStringLiteral("hotkey:b"));
    }

    // With no hotkey to point at, the value keeps its kind and has nothing after the colon. Adding
    // a condition must still work and start with the state "on".
    void newConditionOnAnEmptyDeckHasNoTarget() {
        EditorsFixture f;
        f.store().setState([](State &s) { s.hotkeys.clear(); });
        RuleEditor editor(f.context());
        editor.open("conditions", "a");
        editor.addCondition();
        QCOMPARE(column(*editor.conditions(), ConditionListModel::TargetValueRole),
                 QStringList({"hotkey:"}));
        QCOMPARE(column(*editor.conditions(), ConditionListModel::StateRole), QStringList({"on"}));
    }

    // Exclusive groups

    void groupsAreEditedOnACopy() {
        EditorsFixture f;
        ExclusiveGroup g;
        g.id = "g1";
        g.name = "Moods";
        g.members = {"a", "b"};
        f.services().profiles().setExclusiveGroups({g});
        GroupEditor editor(f.context());
        QCOMPARE(editor.view(), QStringLiteral("list"));
        QCOMPARE(editor.groups().first().toMap().value("count").toInt(), 2);
        editor.removeGroup(0);
        QVERIFY(editor.groups().isEmpty());
        QCOMPARE(f.state().exclusiveGroups.size(), 1); // Cancel keeps the group

        // A second editor reads the store afresh, so the group removed in the first one is there
        // again.
        GroupEditor again(f.context());
        const auto tester = conformanceTester(again.entries());
        again.openGroup(0);
        QCOMPARE(again.view(), QStringLiteral("group"));
        QCOMPARE(column(*again.entries(), PickListModel::LabelRole),
                 QStringList({"Smile", "Angry", "Wave", "Blush"})); // first words
        QCOMPARE(column(*again.entries(), PickListModel::CheckedRole),
                 QStringList({"true", "true", "false", "false"}));
        // Takes a out and then cancels. The members a, b, c stored at the end show that this
        // change was thrown away.
        again.toggleMember("a");
        again.setGroupName("Renamed");
        again.cancelGroup(); // back without keeping
        QCOMPARE(again.groups().first().toMap().value("name").toString(), QStringLiteral("Moods"));
        again.addGroup();
        // A blank name is replaced by the default when the group is kept.
        again.setGroupName("  ");
        again.toggleMember("d");
        again.saveGroup();
        QCOMPARE(again.view(), QStringLiteral("list"));
        QCOMPARE(again.groups().size(), 2);
        QCOMPARE(f.state().exclusiveGroups.size(), 1); // only the list's Save stores
        again.openGroup(0);
        again.toggleMember("c");
        again.saveGroup();
        again.save();
        const QList<ExclusiveGroup> &saved = f.state().exclusiveGroups;
        QCOMPARE(saved.size(), 2);
        QCOMPARE(saved[0].members, QStringList({"a", "b", "c"}));
        QCOMPARE(saved[1].name, QStringLiteral("New combo"));
        QCOMPARE(saved[1].members, QStringList({"d"}));
        QVERIFY(saved[1].id.startsWith("g"));
    }

    // Scan settings

    void scanSettingsOpenFromTheStoredOnes() {
        EditorsFixture f;
        ScanConfig stored;
        // No stored choice of parameters at all, so the three face angles that are on by default
        // must show.
        stored.paramOn.reset();
        // The filter is optional, so it needs an empty map before something can be inserted
        // through it.
        stored.typeFilter = FlagMap();
        stored.typeFilter->insert("TriggerAnimation", false);
        stored.catFilter = FlagMap();
        // __uncat is the key for hotkeys without a category, listed as Uncategorized; hotkey d
        // makes that row appear.
        stored.catFilter->insert("__uncat", false);
        stored.catFilter->insert("Gone", false);
        f.services().settings().setScanConfig(stored);
        ScanSettings scan(f.context());
        QStringList on;
        for (const QVariant &p : scan.params())
            if (p.toMap().value("on").toBool())
                on << p.toMap().value("id").toString();
        // All the parameters are listed, whether on or off. The types and categories below come
        // from the deck instead.
        QCOMPARE(scan.params().size(), 15);
        QCOMPARE(on, QStringList({"FaceAngleX", "FaceAngleY", "FaceAngleZ"}));
        QStringList types;
        for (const QVariant &t : scan.types())
            types << t.toMap().value("label").toString() + "=" + t.toMap().value("on").toString();
        QCOMPARE(types, QStringList({"Toggle Expression=true", "Trigger Animation=false"}));
        QStringList cats;
        for (const QVariant &c : scan.cats())
            cats << c.toMap().value("name").toString() + "=" + c.toMap().value("on").toString();
        QCOMPARE(cats, QStringList({"Face=true", "Body=true", "Uncategorized=false"}));
    }

    // Changes one setting of each sort and starts. What is then stored must be the dialog as
    // shown, with limits applied, and not a patch on the old settings.
    void startingStoresTheShownSettingsAndScans() {
        EditorsFixture f;
        ScanConfig stored;
        // Stored as off and not touched by the calls below, yet start() stores it as on.
        stored.jitter = false;
        stored.catFilter = FlagMap();
        stored.catFilter->insert("Gone", false);
        f.services().settings().setScanConfig(stored);
        ScanSettings scan(f.context());
        scan.set("mode", "hk");
        scan.set("cycle", true);
        scan.toggleType("TriggerAnimation");
        scan.toggleCat("Face");
        // Typed and never committed, so start() has to apply the limit itself: 12 is stored as 10.
        scan.typedNumber("blinkCount", "12");
        scan.setParam("MouthOpen", true);
        scan.start();
        const ScanConfig &c = f.state().scanConfig;
        QVERIFY(c.jitter);
        QCOMPARE(c.mode, QStringLiteral("hk"));
        QVERIFY(c.cycle);
        QCOMPARE(c.blinkCount, 10);
        QCOMPARE(c.paramOn->value("MouthOpen"), std::optional<bool>(true));
        // One type was switched off, but both are written, so the stored filter is complete for
        // this deck.
        QCOMPARE(c.typeFilter->size(), 2);
        QCOMPARE(c.typeFilter->value("TriggerAnimation"), std::optional<bool>(false));
        // The three entries are Face, Body and the one for hotkeys without a category.
        QCOMPARE(c.catFilter->size(), 3); // categories that were not listed are not carried over
        QCOMPARE(c.catFilter->value("Face"), std::optional<bool>(false));
        QVERIFY(!c.catFilter->contains("Gone"));
        QVERIFY(f.state().scanning);
        // The token goes up with each scan started, so 1 means that exactly one was begun.
        QCOMPARE(f.ui.runtime.scanToken, 1);
    }

    void closingWithoutStartKeepsTheStoredSettings() {
        EditorsFixture f;
        const ScanConfig before = f.state().scanConfig;
        {
            // The block ends the editor's life, which is what closing the dialog amounts to. Its
            // destruction must neither save nor start anything.
            ScanSettings scan(f.context());
            scan.set("mode", "model");
            scan.set("ampl", 250);
            scan.setParam("Brows", true);
        }
        QCOMPARE(f.state().scanConfig, before);
        QVERIFY(!f.state().scanning);
    }

    // While a scan of the model runs, a change in the dialog is passed on to the moving model at
    // once, but the scan itself goes on and its stored settings stay. The fake peer shows what was
    // really sent.
    void motionFollowsTheDialogWhileAScanRuns() {
        EditorsFixture f;
        ScanConfig stored;
        stored.mode = "model";
        // Without blinking, the values sent are those of the chosen parameters, so they can be
        // counted: three face angles to begin with.
        stored.autoBlink = false;
        f.services().settings().setScanConfig(stored);
        f.engine().scanner().startScan();
        QVERIFY(f.engine().motion().running());
        const int token = f.ui.runtime.scanToken;
        FakePeer &peer = f.ui.peers.at(8001);
        // Looks at the newest message alone. With nothing sent it gives a null value, whose size
        // is 0, so the count below fails plainly instead of reading past an empty list.
        const auto lastValues = [&]() {
            const auto sent = peer.sentOf("InjectParameterDataRequest");
            return sent.isEmpty() ? Json() : sent.last().data().at("parameterValues");
        };

        ScanSettings scan(f.context());
        scan.set("ampl", 0);
        // Cleared after the change, so whatever arrives in the next 100 ms was sent with the new
        // setting. An amplitude of 0 must bring each value to 0.
        peer.clearSent();
        f.ui.settle(100);
        const Json values = lastValues();
        QCOMPARE(values.size(), std::size_t(3));
        for (const Json &v : values)
            QCOMPARE(v.at("value").get<double>(), 0.0);
        QCOMPARE(f.ui.runtime.scanToken, token); // the scan itself was not restarted
        QVERIFY(f.state().scanning);

        scan.setParam("MouthOpen", true);
        peer.clearSent();
        f.ui.settle(100);
        // The three face angles and MouthOpen.
        QCOMPARE(lastValues().size(), std::size_t(4));

        // Switching to hotkeys only stops the preview of a motion the dialog no longer has.
        scan.set("mode", "hk");
        QVERIFY(!f.engine().motion().running());
        // The preview comes back as soon as the mode includes motion again; the automatic motion
        // switch works the same way below.
        scan.set("mode", "full");
        QVERIFY(f.engine().motion().running());
        scan.set("autoMotion", false);
        QVERIFY(!f.engine().motion().running());

        // Closing while the scan runs leaves its motion alone.
        scan.set("autoMotion", true);
        // Here the scan is still running, so finish() must not stop the motion;
        // motionIsLeftAloneWithoutAScan covers the opposite case.
        scan.finish();
        QVERIFY(f.engine().motion().running());
        QCOMPARE(f.state().scanConfig, stored); // nothing stored by the preview
    }

    // Each editor as the dialog host shows it, in both themes: it loads without QML errors,
    // fits the window and draws its title. $KUMOPAD_RENDER_DIR keeps the pictures to look at.
    void editorsRender_data() {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("theme");
        // The text after a colon names a state to bring the panel into once it has loaded. Ten
        // entries in two themes give twenty rows.
        const QList<QPair<QString, QString>> editors = {
            {"ComboEditor", "{type: 'combo', target: {id: 'c1', name: 'Big'}}"},
            {"ScheduleEditor", "{type: 'schedule', editId: 's1'}"},
            {"PermaLoopEditor", "{type: 'permaLoop'}"},
            {"CooldownEditor", "{type: 'cooldown', target: {id: 'a'}}"},
            {"AutorevertEditor", "{type: 'autorevert', target: {id: 'a'}}"},
            {"ConditionsEditor", "{type: 'conditions', target: {id: 'c'}}"},
            {"ExclusiveEditor", "{type: 'exclusive'}"},
            {"ExclusiveEditor:group", "{type: 'exclusive'}"},
            {"ComboEditor:snapshot", "{type: 'combo'}"},
            {"ScanEditor", "{type: 'scan'}"},
        };
        for (const auto &[editor, req] : editors)
            for (const QString theme : {"light", "dark"})
                QTest::addRow("%s %s", qPrintable(editor), qPrintable(theme))
                    << editor << req << theme;
    }
    void editorsRender() {
        QFETCH(QString, editor);
        QFETCH(QString, request);
        QFETCH(QString, theme);
        EditorsFixture f;
        f.services().settings().setTheme(theme);
        f.setEnabled({"a", "c"});
        f.store().setState([](State &s) {
            // A mix of what the list can draw: an own delay that turns into a gap, a combo, and
            // steps with both fixed modes.
            s.schedules[0].steps = {step("hotkey", "a", 3, "m"), step("combo", "c1"),
                                    step("schedule", "s2", 0, {}, "set on"),
                                    step("hotkey", "b", 0, {}, "set off")};
            Schedule loop;
            loop.id = "__perma";
            loop.playMode = "loop";
            loop.steps = {step("hotkey", "a"), step("gap", "", 90)};
            s.permaLoop = loop;
            ExclusiveGroup g;
            g.id = "g1";
            g.name = "Moods";
            g.members = {"a", "b"};
            s.exclusiveGroups = {g};
        });
        f.services().profiles().setHotkeyMeta(
            "c",
            Json{{"conditions",
                  Json::array({Json{{"hotkeyId", "a"}, {"kind", "hotkey"}, {"state", "on"}},
                               Json{{"hotkeyId", "c2"}, {"kind", "combo"}, {"state", "off"}}})}});
        QuickSnippet view;
        // "ExclusiveEditor:group" splits into the component to load and the state to enter.
        // Without a colon the state is empty and the panel stays as it opened.
        const QString type = editor.section(':', 0, 0);
        const QString state = editor.section(':', 1);
        // The parentheses around the request are needed: QML would read bare braces as a block of
        // statements and not as an object.
        QVERIFY2(view.load(QStringLiteral("%1 { objectName: 'editor'; anchors.centerIn: parent; "
                                          "request: (%2) }")
                               .arg(type, request),
                           QSize(760, 940)),
                 qPrintable(view.errors().join('\n')));
        QVERIFY2(view.errors().isEmpty(), qPrintable(view.errors().join('\n')));
        QQuickItem *panel = view.find("editor");
        QVERIFY(panel);
        // The panel creates its C++ editor as a child object, so the test can reach it there and
        // change the view without clicking.
        if (state == "group")
            panel->findChild<GroupEditor *>()->openGroup(0);
        if (state == "snapshot")
            panel->findChild<ComboEditor *>()->chooseSnapshot();
        QVERIFY(panel->width() == 460 || panel->width() == 560);
        QVERIFY(panel->height() > 150);
        // 940 * 0.88 is 827.2, and half a pixel is allowed for rounding. Taller content has to
        // scroll inside the panel.
        QVERIFY(panel->height() <= 940 * 0.88 + 0.5);
        QTest::qWait(260); // the opening rise
        // The colon is replaced for the file name, as in editor-ExclusiveEditor-group-light; the
        // text is copied first because replace() changes it in place.
        view.saveRendering(
            QStringLiteral("editor-%1-%2").arg(QString(editor).replace(':', '-'), theme));
        QVERIFY(!view.grab().isNull());
    }

    // The full mode shows both halves of the dialog, and each of the other two hides the half it
    // has no use for.
    void scanSectionsFollowTheMode_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("hotkeys");
        QTest::addColumn<bool>("motion");
        QTest::newRow("full") << "full" << true << true;
        QTest::newRow("hotkeys only") << "hk" << true << false;
        QTest::newRow("model only") << "model" << false << true;
    }
    void scanSectionsFollowTheMode() {
        QFETCH(QString, mode);
        QFETCH(bool, hotkeys);
        QFETCH(bool, motion);
        EditorsFixture f;
        f.ui.storeObject->setReducedMotion(true);
        QuickSnippet view;
        // The window is much higher than in editorsRender, as the picture saved at the end is
        // meant to show the panel whole.
        QVERIFY2(view.load("ScanEditor { objectName: 'editor'; anchors.centerIn: parent; "
                           "request: ({type: 'scan'}) }",
                           QSize(640, 1560)),
                 qPrintable(view.errors().join('\n')));
        auto *scan = view.find("editor")->findChild<ScanSettings *>();
        QVERIFY(scan);
        // Set on the C++ object behind the panel. The sections have to follow through their
        // bindings, with no reload.
        scan->set("mode", mode);
        for (const char *name : {"hotkeySettings", "typeFilter", "catFilter"})
            QCOMPARE(view.find(name)->isVisible(), hotkeys);
        for (const char *name : {"motionSettings", "eyeSettings", "paramSettings"})
            QCOMPARE(view.find(name)->isVisible(), motion);
        view.saveRendering("editor-ScanEditor-whole-" + mode);
    }

    // The gap field keeps what is typed while it has the focus; leaving it (also by pressing
    // Save) stores the limited value and shows it.
    void gapFieldKeepsTheTextUntilLeft() {
        EditorsFixture f;
        f.store().setState([](State &s) { s.schedules[0].steps = {step("gap", "", 5, "s")}; });
        QuickSnippet view;
        QVERIFY2(view.load("ScheduleEditor { objectName: 'editor'; anchors.centerIn: parent; "
                           "request: ({type: 'schedule', editId: 's1'}) }",
                           QSize(760, 900)),
                 qPrintable(view.errors().join('\n')));
        QQuickItem *editor = view.find("editor");
        // Connected by name, because closed is a signal of the QML panel and C++ has no member to
        // point at.
        QSignalSpy closed(editor, SIGNAL(closed()));
        QQuickItem *field = findItem(editor, "gapDelay");
        QVERIFY(field);
        QCOMPARE(field->property("text").toString(), QStringLiteral("5"));
        field->forceActiveFocus();
        // Selects the old text so that the typed digits replace it; without this the 5 would stay
        // in the field.
        QTest::keyClick(view.window(), Qt::Key_A, Qt::ControlModifier);
        for (const char c : QByteArray("1200"))
            QTest::keyClick(view.window(), c);
        QCOMPARE(field->property("text").toString(), QStringLiteral("1200"));
        auto *schedule = editor->findChild<ScheduleEditor *>();
        QCOMPARE(schedule->steps()->steps().at(0).delay, 5.0); // nothing stored while typing
        // Taking the focus away is what commits the text: 1200 is limited to 999 in the step, and
        // the field then shows the same.
        editor->forceActiveFocus();
        QCOMPARE(field->property("text").toString(), QStringLiteral("999"));
        QCOMPARE(schedule->steps()->steps().at(0).delay, 999.0);

        field->forceActiveFocus();
        QTest::keyClick(view.window(), Qt::Key_A, Qt::ControlModifier);
        for (const char c : QByteArray("2.5"))
            QTest::keyClick(view.window(), c);
        QQuickItem *save = findItem(editor, "save");
        // No focus change comes before the click. The typed 2.5 reaches the schedule only if the
        // click makes the field commit before the editor saves.
        QTest::mouseClick(
            view.window(), Qt::LeftButton, {},
            save->mapToScene(QPointF(save->width() / 2, save->height() / 2)).toPoint());
        QCOMPARE(closed.size(), 1);
        QCOMPARE(f.state().schedules.first().steps.at(0).delay, 2.5);
    }

    // Drags the first step below the last with real mouse events. The uids then prove that the
    // same step moved, and the targets that its content went along.
    void draggingAHandleMovesItsStep() {
        EditorsFixture f;
        f.ui.storeObject->setReducedMotion(true);
        f.store().setState([](State &s) {
            s.schedules[0].steps = {step("hotkey", "a"), step("gap", "", 5, "s"),
                                    step("combo", "c1")};
        });
        QuickSnippet view;
        QVERIFY2(view.load("ScheduleEditor { objectName: 'editor'; anchors.centerIn: parent; "
                           "request: ({type: 'schedule', editId: 's1'}) }",
                           QSize(760, 900)),
                 qPrintable(view.errors().join('\n')));
        QQuickItem *editor = view.find("editor");
        auto *schedule = editor->findChild<ScheduleEditor *>();
        const QStringList uids = column(*schedule->steps(), StepListModel::UidRole);
        QQuickItem *handle = findItem(editor, "stepHandle");
        QVERIFY(handle);
        QPoint at =
            handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
        QTest::mousePress(view.window(), Qt::LeftButton, {}, at);
        // 26 moves of 4 px make 104 px downwards. Small moves resemble a hand and let the drag
        // begin and pass the rows one after another; a single jump would skip them.
        for (int i = 0; i < 26; ++i) {
            at.ry() += 4;
            QTest::mouseMove(view.window(), at);
        }
        QTest::mouseRelease(view.window(), Qt::LeftButton, {}, at);
        // The first of three steps is now last: a, gap, c1 has become gap, c1, a.
        QCOMPARE(column(*schedule->steps(), StepListModel::UidRole),
                 QStringList({uids[1], uids[2], uids[0]}));
        QCOMPARE(column(*schedule->steps(), StepListModel::TargetRole),
                 QStringList({"", "c1", "a"}));
    }

    void motionIsLeftAloneWithoutAScan() {
        EditorsFixture f;
        ScanSettings scan(f.context());
        // A change of the amplitude is passed on to a running scan only. With none running, it
        // must not set the model in motion.
        scan.set("ampl", 300);
        QVERIFY(!f.engine().motion().running());
        // A motion left over (the dialog opened with a scan that has ended) stops on closing.
        f.engine().motion().startIdleMotion(scanMotionOptions(ScanConfig()));
        scan.finish();
        QVERIFY(!f.engine().motion().running());
    }
};

KUMOPAD_TEST(EditorsTest)
#include "tst_editors.moc"
