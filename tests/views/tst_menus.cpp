/*
 * Checks the context menu and the gear menu at three levels: the functions that list entries and
 * place the card, the two models on top of a started store, and the QML panels under simulated
 * mouse input. A request built by the helpers goes into the store through setCtxMenu or
 * setGearMenu, the model makes its entries from it, and activate then changes the deck, the
 * settings or the open dialog. Tests of the models start the harness first, fill the deck where
 * one is needed, and only then open the menu, because the context menu's entries are fixed at
 * opening. Entries are compared as lines of text, so a changed icon, label or mark shows up
 * directly in the failure output.
 */
#include "views/menumodel.h"
#include "views/uicontext.h"

#include "host/textfiles.h"
#include "testmain.h"
#include "viewharness.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kumopad;
using namespace kumopad::testing;
using menus::MenuEntry;

namespace {

// A desktop whose dialogs answer what the test scripted; reading and writing files are real.
class DesktopStandIn : public RecordingHost {
public:
    // Read at the moment a dialog is asked for, so a test sets them before it activates the entry.
    // Left unset, they answer with an empty optional, as if no file had been chosen.
    std::optional<QString> savePath;
    std::optional<QString> openPath;
    QStringList openedUrls;
    QStringList messages;

    // The base class is called first so that it still sees the call; its result is dropped, and
    // the caller gets the outcome of the real read.
    Result<QString> readTextFile(const QString &path) override {
        RecordingHost::readTextFile(path);
        return kumopad::readTextFile(path);
    }
    // Same order as for reading: the base sees path and contents, then the real write decides the
    // status. The failed export in gearExportAndImport depends on that real status.
    Status writeTextFile(const QString &path, const QString &contents) override {
        RecordingHost::writeTextFile(path, contents);
        return kumopad::writeTextFile(path, contents);
    }
    QCoro::Task<std::optional<QString>> chooseSaveFile(QString, QList<FileFilter>) override {
        // A copy: g++ 12 moves a member named in co_return.
        std::optional<QString> answer = savePath;
        co_return answer;
    }
    // The import test sets openPath once and imports twice, so the member must still hold its path
    // after the first answer.
    QCoro::Task<std::optional<QString>> chooseOpenFile(QList<FileFilter>) override {
        // A copy: g++ 12 moves a member named in co_return.
        std::optional<QString> answer = openPath;
        co_return answer;
    }
    // Finishes without suspending, so a menu that awaits the message goes on at once and the test
    // can read the text right after activate.
    QCoro::Task<> showMessage(QString text) override {
        messages << text;
        co_return;
    }
    // The address is recorded before the failure is returned, so a test can check what was opened
    // although no browser ever starts.
    Status openUrl(const QString &url) override {
        openedUrls << url;
        return failed(QStringLiteral("no browser here")); // ignored by the menu
    }
};

// One line per entry: "type id icon label [danger] [checked]", the label being the text key or,
// for a group, its name in quotes.
QStringList describe(const QList<MenuEntry> &entries) {
    QStringList out;
    for (const MenuEntry &e : entries) {
        // A divider is reduced to "--" and its remaining fields are skipped, so nothing they hold
        // can affect a comparison.
        if (e.type == QLatin1String("divider")) {
            out << QStringLiteral("--");
            continue;
        }
        // The four values go into one arg call, which replaces the markers in a single pass: a
        // "%1" inside a group's name stays as it is. An empty icon becomes "-" to keep the columns
        // in place, so group g1 gives: check group:g1 - "Faces".
        QString line = QStringLiteral("%1 %2 %3 %4")
                           .arg(e.type, e.id, e.icon.isEmpty() ? QStringLiteral("-") : e.icon,
                                e.labelKey.isEmpty() ? u'"' + e.label + u'"' : e.labelKey);
        // The marks are appended in this fixed order, danger before checked, and the expected
        // lines must follow it.
        if (e.danger)
            line += QStringLiteral(" danger");
        if (e.checked)
            line += QStringLiteral(" checked");
        out << line;
    }
    return out;
}

ExclusiveGroup group(const QString &id, const QString &name, const QStringList &members) {
    ExclusiveGroup g;
    g.id = id;
    g.name = name;
    g.members = members;
    return g;
}

// Covers the three cases for h1: sole member of g1, one of two in g2, absent from g3. In g2 it
// stands last, so removing it and appending it again restores the same list.
QList<ExclusiveGroup> threeGroups() {
    return {group("g1", "Faces", {"h1"}), group("g2", "Hats", {"h2", "h1"}),
            group("g3", "Tails", {})};
}

// The deck the menus act on: two hotkeys, a combo, a schedule and three groups, for model m1.
void showDeck(UiHarness &ui) {
    // One setState call fills the whole deck, so subscribers never see hotkeys without their
    // groups. The model id matters too: entriesThatChangeTheDeck later looks up the stored groups
    // under m1.
    ui.store->setState([](State &s) {
        s.currentModelId = QStringLiteral("m1");
        HotkeyEntry h1, h2;
        h1.id = "h1";
        h1.name = "Smile big";
        h2.id = "h2";
        h2.name = "Hat";
        s.hotkeys = {h1, h2};
        Combo c;
        c.id = "c1";
        c.name = "Morning wave";
        s.combos = {c};
        Schedule sc;
        sc.id = "s1";
        sc.name = "Loop";
        s.schedules = {sc};
        s.exclusiveGroups = threeGroups();
    });
}

// The request carries its own pinned and locked flags, and the menu's labels come from these and
// not from the store. A test that has changed the hotkey must therefore pass the new flags itself,
// as after pinning h1.
Json hotkeyRequest(bool pinned = false, bool locked = false) {
    Json target = Json::object();
    target["id"] = "h1";
    target["name"] = "Smile big";
    target["pinned"] = pinned;
    target["locked"] = locked;
    Json request = Json::object();
    request["kind"] = "hotkey";
    request["target"] = target;
    request["pos"] = Json{{"x", 100}, {"y", 120}};
    return request;
}

// The target holds nothing but the id, so a menu opened with it treats the item as unlocked unless
// the test adds a flag, as the locked combo row does.
Json menuRequest(const char *kind, const char *id, double x = 100, double y = 120) {
    Json request = Json::object();
    request["kind"] = kind;
    request["target"] = Json{{"id", id}};
    request["pos"] = Json{{"x", x}, {"y", y}};
    return request;
}

// The configuration has to be in place before start reads it, and settle lets pending work finish
// before the test acts. English is set explicitly because later checks rely on it: the marked
// language button, the exported file and the text of the failed export.
void startQuiet(UiHarness &ui) {
    ui.configure(Json{{"language", "English"}, {"instances", Json::array()}});
    ui.start();
    ui.settle();
}

} // namespace

// Qt Test runs each private slot as a test and calls it once per row where a slot of the same name
// ending in _data exists. Each test that needs the interface builds its own UiHarness, so no deck
// or open menu carries over from one row to the next.
class MenusTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Requests are stored as JSON text and parsed again in the test, which lets a row pass the
    // literal "null" for a closed menu.
    void contextEntries_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("withGroups");
        QTest::addColumn<QStringList>("expected");

        // Without groups the last section is just the entry for the group editor, which makes ten
        // lines in all.
        QTest::newRow("hotkey, no groups") << dumpQt(hotkeyRequest()) << false
                                           << QStringList{"item changeIcon droplet editIconItem",
                                                          "--",
                                                          "item pin pin pinTop",
                                                          "item lock locked lock",
                                                          "--",
                                                          "item cooldown snooze cooldownItem",
                                                          "item conditions plug conditionsItem",
                                                          "item autorevert reload autoRevertItem",
                                                          "--",
                                                          "item groups o-layers comboHotkeysT"};
        // Icon and label name the action, not the present state: a locked hotkey offers "unlocked
        // unlock". g1 and g2 are ticked because they contain h1; g3 is empty and stays unticked.
        QTest::newRow("pinned and locked hotkey with three groups")
            << dumpQt(hotkeyRequest(true, true)) << true
            << QStringList{"item changeIcon droplet editIconItem",
                           "--",
                           "item pin pin unpin",
                           "item lock unlocked unlock",
                           "--",
                           "item cooldown snooze cooldownItem",
                           "item conditions plug conditionsItem",
                           "item autorevert reload autoRevertItem",
                           "--",
                           "check group:g1 - \"Faces\" checked",
                           "check group:g2 - \"Hats\" checked",
                           "check group:g3 - \"Tails\"",
                           "item groups o-layers comboHotkeysT"};
        QTest::newRow("pin card") << dumpQt(menuRequest("pin", "h1")) << true
                                  << QStringList{"item unpin pin unpin"};
        // The helper sets only the id, so the lock flag is added to the finished request.
        Json lockedCombo = menuRequest("combo", "c1");
        lockedCombo["target"]["locked"] = true;
        QTest::newRow("locked combo")
            << dumpQt(lockedCombo) << true
            << QStringList{"item edit pencil editComboItem", "item lock unlocked unlock", "--",
                           "item delete trash delete danger"};
        QTest::newRow("schedule") << dumpQt(menuRequest("schedule", "s1")) << true
                                  << QStringList{"item edit pencil editSched",
                                                 "item lock locked lock", "--",
                                                 "item delete trash delete danger"};
        // This row and the two after it must give an empty list even though groups are passed in:
        // groups alone never produce entries.
        QTest::newRow("unknown kind")
            << dumpQt(menuRequest("folder", "x")) << true << QStringList();
        QTest::newRow("no target") << dumpQt(Json{{"kind", "hotkey"}}) << true << QStringList();
        QTest::newRow("closed") << "null" << true << QStringList();
    }
    // The parsed request is dereferenced without a check, so every row has to hold valid JSON. The
    // text "null" counts as valid and yields a null value.
    void contextEntries() {
        QFETCH(QString, request);
        QFETCH(bool, withGroups);
        QFETCH(QStringList, expected);
        const QList<ExclusiveGroup> groups = withGroups ? threeGroups() : QList<ExclusiveGroup>();
        QCOMPARE(describe(menus::contextMenuEntries(*parseJson(request), groups)), expected);
    }

    // The expected points follow from a margin of 8 px to the edges of the view. Horizontally the
    // card flips to the left of the point when it does not fit on the right; vertically it is
    // shifted up just as far as needed. Neither coordinate goes below 8.
    void placement_data() {
        QTest::addColumn<QPointF>("pos");
        QTest::addColumn<QSizeF>("menu");
        QTest::addColumn<QSizeF>("view");
        QTest::addColumn<QPointF>("expected");
        const QSizeF menu(220, 300);
        const QSizeF view(1000, 700);
        QTest::newRow("room on the right")
            << QPointF(100, 100) << menu << view << QPointF(100, 100);
        // The last x that fits: 772 + 220 = 992, exactly 8 px short of the view's 1000. One pixel
        // further, in the next row, the card flips to 773 - 220 = 553.
        QTest::newRow("just fits") << QPointF(772, 100) << menu << view << QPointF(772, 100);
        QTest::newRow("near the right edge opens to the left")
            << QPointF(773, 100) << menu << view << QPointF(553, 100);
        // The lowest allowed top edge is 700 - 300 - 8 = 392, so y = 600 is pulled up to it while
        // x stays.
        QTest::newRow("near the bottom is pushed up")
            << QPointF(100, 600) << menu << view << QPointF(100, 392);
        // Both rules apply at once: x flips to 990 - 220 = 770 and y is limited to 392.
        QTest::newRow("corner") << QPointF(990, 690) << menu << view << QPointF(770, 392);
        // On the right, 150 + 220 = 370 is beyond 292; on the left, 150 - 220 = -70 is outside, so
        // x becomes 8. The y of 5 is raised to 8 as well.
        QTest::newRow("left of the point would leave the view")
            << QPointF(150, 5) << menu << QSizeF(300, 700) << QPointF(8, 8);
        // Here the bottom limit itself is negative, 200 - 300 - 8 = -108, so the lower bound of 8
        // has to win over it.
        QTest::newRow("view smaller than the menu keeps the top-left margin")
            << QPointF(50, 50) << menu << QSizeF(200, 200) << QPointF(8, 8);
    }
    void placement() {
        QFETCH(QPointF, pos);
        QFETCH(QSizeF, menu);
        QFETCH(QSizeF, view);
        QFETCH(QPointF, expected);
        QCOMPARE(menus::placeContextMenu(pos, menu, view), expected);
    }

    void entriesStayAsOpenedUntilReopened() {
        UiHarness ui;
        startQuiet(ui);
        showDeck(ui);
        ContextMenuModel menu;
        QVERIFY(!menu.isOpen());
        ui.services->ui().setCtxMenu(hotkeyRequest());
        QVERIFY(menu.isOpen());
        QCOMPARE(menu.requestedPos(), QPointF(100, 120));
        // Taken before the deck changes, as the reference for what the open menu must go on
        // showing.
        const QStringList opened = describe(menu.menuEntries());

        // The hotkey changes and groups go while the menu is open: the menu shows the hotkey as
        // it was when the user right-clicked it.
        ui.services->profiles().togglePin(QStringLiteral("h1"));
        ui.services->profiles().setExclusiveGroups({group("g1", "Faces", {})});
        QCOMPARE(describe(menu.menuEntries()), opened);

        // The pinned flag comes with this new request, while the groups are read from the store
        // again.
        ui.services->ui().setCtxMenu(hotkeyRequest(true));
        const QStringList reopened = describe(menu.menuEntries());
        QVERIFY(reopened.contains("item pin pin unpin"));
        // The group entries stand just above the final "groups" entry, hence the last but one
        // line. g1 has lost its tick because its member list was emptied.
        QCOMPARE(reopened.at(reopened.size() - 2), QStringLiteral("check group:g1 - \"Faces\""));
        // Ten lines as for a hotkey without groups, plus one for g1, the only group left.
        QCOMPARE(reopened.size(), 11);
    }

    // The expected dialog is written as JSON text, then parsed and dumped like the actual one, so
    // spacing in these strings does not matter.
    void entriesThatOpenDialogs_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("dialog");
        const QString hk = dumpQt(hotkeyRequest());
        const QString target = dumpQt(hotkeyRequest()["target"]);
        const QString combo = dumpQt(menuRequest("combo", "c1"));
        const QString sched = dumpQt(menuRequest("schedule", "s1"));
        QTest::newRow("icon") << hk << "changeIcon"
                              << QStringLiteral("{\"type\":\"icon\",\"target\":%1,"
                                                "\"kind\":\"hotkey\"}")
                                     .arg(target);
        // For these three entries the id of the entry is also the type of the dialog, so one
        // pattern serves them all.
        for (const char *type : {"cooldown", "conditions", "autorevert"})
            QTest::newRow(type) << hk << type
                                << QStringLiteral("{\"type\":\"%1\",\"target\":%2}")
                                       .arg(QLatin1String(type), target);
        QTest::newRow("group editor") << hk << "groups"
                                      << "{\"type\":\"exclusive\"}";
        QTest::newRow("edit combo") << combo << "edit"
                                    << "{\"type\":\"combo\",\"target\":{\"id\":\"c1\"}}";
        // Activating delete removes nothing by itself: it opens a confirmation, which needs the
        // kind next to the target to know what to delete.
        QTest::newRow("delete combo")
            << combo << "delete"
            << "{\"type\":\"confirmDelete\",\"target\":{\"id\":\"c1\"},\"kind\":\"combo\"}";
        // Unlike the combo editor, which gets the whole target, the schedule editor is handed just
        // the id, as editId.
        QTest::newRow("edit schedule") << sched << "edit"
                                       << "{\"type\":\"schedule\",\"editId\":\"s1\"}";
        QTest::newRow("delete schedule")
            << sched << "delete"
            << "{\"type\":\"confirmDelete\",\"target\":{\"id\":\"s1\"},\"kind\":\"schedule\"}";
    }
    void entriesThatOpenDialogs() {
        QFETCH(QString, request);
        QFETCH(QString, entry);
        QFETCH(QString, dialog);
        UiHarness ui;
        startQuiet(ui);
        showDeck(ui);
        ContextMenuModel menu;
        ui.services->ui().setCtxMenu(*parseJson(request));
        menu.activate(entry);
        QCOMPARE(dumpQt(ui.store->state().dialog), dumpQt(*parseJson(dialog)));
        // Opening a dialog must also clear the request in the store; the model's isOpen has to
        // follow from that.
        QVERIFY(ui.store->state().ctxMenu.is_null());
        QVERIFY(!menu.isOpen());
    }

    void entriesThatChangeTheDeck() {
        UiHarness ui;
        startQuiet(ui);
        showDeck(ui);
        ContextMenuModel menu;
        const State &s = ui.store->state();
        // Looks the group up in the store on each call and returns a copy of its members, so it
        // shows the lists as they are after the latest activate.
        auto members = [&](int i) { return ui.store->state().exclusiveGroups[i].members; };

        // Activating an entry clears the request, so each step below has to open the menu again
        // before it can activate the next one.
        ui.services->ui().setCtxMenu(hotkeyRequest());
        menu.activate(QStringLiteral("pin"));
        QVERIFY(s.hotkey("h1")->pinned);
        QVERIFY(ui.store->state().ctxMenu.is_null());

        ui.services->ui().setCtxMenu(hotkeyRequest(true));
        menu.activate(QStringLiteral("lock"));
        QVERIFY(ui.store->state().hotkey("h1")->locked);

        // A ticked group loses the hotkey; the other groups keep it.
        ui.services->ui().setCtxMenu(hotkeyRequest());
        // g2 goes from h2, h1 to h2 alone, and g1 must keep h1: unticking acts on the chosen group
        // and not on the hotkey's other memberships.
        menu.activate(QStringLiteral("group:g2"));
        QCOMPARE(members(0), QStringList{"h1"});
        QCOMPARE(members(1), QStringList{"h2"});
        // An unticked one gets it appended.
        ui.services->ui().setCtxMenu(hotkeyRequest());
        menu.activate(QStringLiteral("group:g2"));
        QCOMPARE(members(1), (QStringList{"h2", "h1"}));
        QVERIFY(ui.store->state().ctxMenu.is_null());
        // Kept with the profile.
        const Json stored = ui.config.getModelProfile(QStringLiteral("m1")).value_or(Json());
        // Index 1 is g2. The check reads the stored profile of m1 and not the state, so it fails
        // if the change stays in memory.
        QCOMPARE(dumpQt(stored["exclusive_groups"][1]["members"]),
                 QStringLiteral("[\"h2\",\"h1\"]"));

        // Relies on h1 having been pinned at the start of this test; the check after it would
        // prove nothing on an unpinned hotkey.
        ui.services->ui().setCtxMenu(menuRequest("pin", "h1"));
        menu.activate(QStringLiteral("unpin"));
        QVERIFY(!ui.store->state().hotkey("h1")->pinned);

        ui.services->ui().setCtxMenu(menuRequest("combo", "c1"));
        menu.activate(QStringLiteral("lock"));
        // The lock of a combo or schedule is optional, and an absent value counts as unlocked.
        QVERIFY(ui.store->state().combo("c1")->locked.value_or(false));

        ui.services->ui().setCtxMenu(menuRequest("schedule", "s1"));
        menu.activate(QStringLiteral("lock"));
        QVERIFY(ui.store->state().schedules[0].locked.value_or(false));
        QVERIFY(ui.store->state().ctxMenu.is_null());
    }

    // The argument says whether bindings are shown. It adds the "checked" mark to the switch,
    // while its icon and label stay the same.
    void gearEntries() {
        QCOMPARE(
            describe(menus::gearMenuEntries(false)),
            (QStringList{"language language globe language", "--", "item accent droplet accentMenu",
                         "--", "switch bindings check showBindings", "--",
                         "item export upload exportCfg", "item import download importCfg",
                         "item clearAll trash clearAll danger", "--",
                         "item feedback o-bulb feedbackHelp"}));
        QVERIFY(describe(menus::gearMenuEntries(true))
                    .contains("switch bindings check showBindings checked"));
    }

    void gearMenuStaysOpenForLanguageAndBindings() {
        UiHarness ui;
        startQuiet(ui);
        GearMenuModel gear;
        // Created before the menu opens, so the count further down covers the opening as well as
        // the language change.
        QSignalSpy entries(&gear, &GearMenuModel::entriesChanged);
        ui.services->ui().setGearMenu(Json{{"top", 90}, {"right", 24}});
        QVERIFY(gear.isOpen());
        QCOMPARE(gear.anchor(), (QVariantMap{{"top", 90}, {"right", 24}}));

        // Collects the names of all marked languages instead of the first one, so two marks at
        // once would also fail the comparison.
        auto onLanguages = [&] {
            QStringList on;
            for (const QVariant &v : gear.languages())
                if (v.toMap().value("on").toBool())
                    on << v.toMap().value("name").toString();
            return on;
        };
        QCOMPARE(onLanguages(), QStringList{"English"});
        gear.setLanguage(QStringLiteral("日本語"));
        QCOMPARE(ui.store->state().language, QStringLiteral("日本語"));
        QCOMPARE(onLanguages(), QStringList{"日本語"});
        QVERIFY(gear.isOpen());
        // Exactly one signal since the spy was created: opening the menu and switching the
        // language must not add up to more.
        QCOMPARE(entries.count(), 1);
        // A stored language outside the three marks no button.
        ui.services->settings().setLanguage(QStringLiteral("Deutsch"));
        QCOMPARE(onLanguages(), QStringList());

        // The first activation turns the bindings off, the second turns them on again. The menu
        // must stay open in between, so the switch can be used repeatedly.
        gear.activate(QStringLiteral("bindings"));
        QVERIFY(!ui.store->state().showBindings);
        QVERIFY(gear.isOpen());
        gear.activate(QStringLiteral("bindings"));
        QVERIFY(ui.store->state().showBindings);
    }

    void gearEntriesCloseFirst_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("theme colour") << "accent"
                                      << "{\"type\":\"accent\"}";
        QTest::newRow("clear model") << "clearAll"
                                     << "{\"type\":\"clearAll\"}";
        // Feedback opens a web address and no dialog, so the dialog is expected to stay null.
        QTest::newRow("feedback") << "feedback"
                                  << "null";
    }
    void gearEntriesCloseFirst() {
        QFETCH(QString, entry);
        QFETCH(QString, dialog);
        UiHarness ui;
        startQuiet(ui);
        DesktopStandIn desktop;
        UiContext::current().host = &desktop;
        GearMenuModel gear;
        QStringList seen; // the order in which menu and dialog change
        // Logs the fields of each notification. Should menu and dialog change in the same one,
        // "menu" is noted first, so that case also passes as closing first.
        auto subscription = ui.store->subscribe([&](const State &, const State &, Fields f) {
            if (f.testFlag(Field::GearMenu))
                seen << QStringLiteral("menu");
            if (f.testFlag(Field::Dialog))
                seen << QStringLiteral("dialog");
        });
        ui.services->ui().setGearMenu(Json{{"top", 90}, {"right", 24}});
        // Opening the menu has been logged too; without clearing, the first item would be that
        // opening and the order check would always pass.
        seen.clear();
        gear.activate(entry);
        QVERIFY(!gear.isOpen());
        QCOMPARE(dumpQt(ui.store->state().dialog), dumpQt(*parseJson(dialog)));
        QCOMPARE(seen.first(), QStringLiteral("menu"));
        // The address is expected for feedback alone; the theme colour and clearing the model must
        // not open anything.
        QCOMPARE(desktop.openedUrls, entry == u"feedback"
                                         ? QStringList{QString::fromLatin1(menus::kFeedbackUrl)}
                                         : QStringList());
    }

    void gearExportAndImport() {
        UiHarness ui;
        startQuiet(ui);
        DesktopStandIn desktop;
        UiContext::current().host = &desktop;
        GearMenuModel gear;
        QTemporaryDir dir;
        QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));

        // Export writes the file the save dialog chose.
        desktop.savePath = dir.filePath(QStringLiteral("vts-config.json"));
        ui.services->ui().setGearMenu(Json{{"top", 90}, {"right", 24}});
        gear.activate(QStringLiteral("export"));
        QVERIFY(!gear.isOpen());
        // Reads the file back from disk, so this covers the whole way from the chosen path to the
        // written contents.
        QFile exported(desktop.savePath.value());
        QVERIFY(exported.open(QIODevice::ReadOnly));
        const Json file = parseJson(exported.readAll()).value_or(Json());
        QCOMPARE(dumpQt(file["config"]["language"]), QStringLiteral("\"English\""));

        // A failed export says so in the current language.
        desktop.savePath = dir.filePath(QStringLiteral("vts-config.txt"));
        // The expected warning has to be announced before the action that logs it. Qt Test also
        // fails the test if it never comes, so the log is checked along with the message to the
        // user.
        QTest::ignoreMessage(QtWarningMsg, "export failed: Only .json files are allowed");
        // The menu was closed by the first export and is not opened again: activate works on the
        // entry's id alone.
        gear.activate(QStringLiteral("export"));
        QCOMPARE(desktop.messages, QStringList{QStringLiteral("Export failed. Please try again.")});

        // An import restarts the interface from the store, through the application's hook.
        const QString settings = dir.filePath(QStringLiteral("settings.json"));
        QFile in(settings);
        QVERIFY(in.open(QIODevice::WriteOnly));
        in.write("{\"theme\":\"dark\",\"language\":\"中文\"}");
        // Closing flushes the text to disk before the import reads the same path through a file
        // object of its own.
        in.close();
        desktop.openPath = settings;
        int restarts = 0;
        // Stands in for the application's hook: it counts the calls and restarts the store for
        // real, which is what raises the generation by one.
        UiContext::current().restartInterface = [&] {
            ++restarts;
            ui.store->restart();
        };
        const int generation = ui.services->generation();
        // Opened beforehand so that the null dialog after the import shows that the restart reset
        // the interface state.
        ui.services->ui().setDialog(Json{{"type", "accent"}});
        gear.activate(QStringLiteral("import"));
        QCOMPARE(restarts, 1);
        QCOMPARE(ui.services->generation(), generation + 1);
        QCOMPARE(ui.store->state().theme, QStringLiteral("dark"));
        QCOMPARE(ui.store->state().language, QStringLiteral("中文"));
        QVERIFY(ui.store->state().dialog.is_null());

        // A file that is not a configuration changes nothing and says so.
        QVERIFY(in.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Valid JSON on purpose, but an array: this tests the demand for an object at the top
        // level, not the parser.
        in.write("[1,2,3]");
        in.close();
        // The list still holds the text of the failed export, which would spoil the comparison
        // below.
        desktop.messages.clear();
        QTest::ignoreMessage(QtWarningMsg, "import failed: the file is not a JSON object");
        gear.activate(QStringLiteral("import"));
        QCOMPARE(restarts, 1);
        // The message is in Chinese because the successful import above switched the language.
        QCOMPARE(desktop.messages, QStringList{QStringLiteral("匯入失敗:檔案格式不正確")});
        // The hook refers to local variables of this test, so it is removed before they go out of
        // scope.
        UiContext::current().restartInterface = nullptr;
    }

    // ---- QML ---------------------------------------------------------------------------------

    void pressOutsideClosesAndReachesWhatIsBelow() {
        UiHarness ui;
        startQuiet(ui);
        showDeck(ui);
        ui.storeObject->setReducedMotion(true); // no pop-in: the card is where it will stay
        QuickSnippet view;
        // Later siblings lie on top in QML, so the MouseArea comes first to be under both menus.
        // It accepts all buttons because the press that has to reach it is a right one.
        QVERIFY2(view.load(QStringLiteral("MouseArea {\n"
                                          "  objectName: \"beneath\"\n"
                                          "  property int presses: 0\n"
                                          "  anchors.fill: parent\n"
                                          "  acceptedButtons: Qt.AllButtons\n"
                                          "  onPressed: presses++\n"
                                          "}\n"
                                          "ContextMenu { anchors.fill: parent }\n"
                                          "GearMenu { anchors.fill: parent }"),
                           QSize(900, 640)),
                 qPrintable(view.errors().join('\n')));
        QObject *beneath = view.find(QStringLiteral("beneath"));
        QQuickItem *panel = view.find(QStringLiteral("contextMenuPanel"));
        QVERIFY(beneath && panel);

        ui.services->ui().setCtxMenu(hotkeyRequest());
        QTRY_VERIFY(panel->isVisible());
        QCOMPARE(panel->position(), QPointF(100, 120));
        // A press on the card's padding keeps it open.
        QTest::mouseClick(view.window(), Qt::LeftButton, {}, QPoint(103, 123));
        // The click at (103, 123) is 3 px inside the card's corner at (100, 120), less than the 6
        // px of padding, so it meets no entry.
        QVERIFY(!ui.store->state().ctxMenu.is_null());
        // A right press elsewhere closes it and still reaches the item below.
        QTest::mousePress(view.window(), Qt::RightButton, {}, QPoint(700, 500));
        QTest::mouseRelease(view.window(), Qt::RightButton, {}, QPoint(700, 500));
        QVERIFY(ui.store->state().ctxMenu.is_null());
        // Exactly one press: the one outside got through, and the earlier click on the card's
        // padding did not.
        QCOMPARE(beneath->property("presses").toInt(), 1);

        // Clicking an entry does what it says: "Pin to top" is the third row, after the
        // first row (36 px) and a divider (13 px), below 6 px of padding.
        ui.services->ui().setCtxMenu(hotkeyRequest());
        QTest::qWait(50); // the new rows are laid out
        // The row starts at 120 + 6 + 36 + 13 = 175, and 18 more is half its height, so the click
        // lands at y = 193 in the middle of the entry.
        QTest::mouseClick(view.window(), Qt::LeftButton, {}, QPoint(160, 120 + 6 + 36 + 13 + 18));
        QVERIFY(ui.store->state().hotkey("h1")->pinned);
        QVERIFY(ui.store->state().ctxMenu.is_null());

        // Near the bottom-right corner the menu opens to the left and is pushed up.
        // (The rows of the new menu are laid out at the next polish, which moves the card again.)
        ui.services->ui().setCtxMenu(menuRequest("combo", "c1", 850, 600));
        // The retrying checks wait for that second move. The flip puts the card's right edge at x
        // = 850, and its bottom edge ends 8 px above the view's, at 632.
        QTRY_COMPARE(panel->x(), 850 - panel->width());
        QTRY_COMPARE(panel->y() + panel->height(), 640.0 - 8);

        // The gear menu hangs from its anchor.
        ui.services->ui().setCtxMenu(nullptr);
        ui.services->ui().setGearMenu(Json{{"top", 90}, {"right", 24}});
        QQuickItem *gear = view.find(QStringLiteral("gearMenuPanel"));
        QTRY_VERIFY(gear->isVisible());
        QCOMPARE(gear->y(), 90.0);
        // The right value counts from the view's right edge, so the card must end at 900 - 24 =
        // 876 whatever its width.
        QCOMPARE(gear->x() + gear->width(), 900.0 - 24);
        // Checked again at the end because bindings evaluated when the menus open can report
        // errors long after loading succeeded.
        QVERIFY2(view.errors().isEmpty(), qPrintable(view.errors().join('\n')));
    }

    void renders_data() {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QColor>("surface");
        QTest::newRow("light") << "light"
                               << "English" << QColor("#ffffff");
        QTest::newRow("dark") << "dark"
                              << "日本語" << QColor("#1a1b1f");
    }
    void renders() {
        QFETCH(QString, theme);
        QFETCH(QString, language);
        QFETCH(QColor, surface);
        UiHarness ui;
        // Theme and language vary by row and must be known before start, so startQuiet with its
        // fixed English cannot be used here.
        ui.configure(Json{
            {"language", toStd(language)}, {"theme", toStd(theme)}, {"instances", Json::array()}});
        ui.start();
        ui.settle();
        showDeck(ui);
        QuickSnippet view;
        QVERIFY2(view.load(QStringLiteral("ContextMenu { anchors.fill: parent }\n"
                                          "GearMenu { anchors.fill: parent }"),
                           QSize(760, 560)),
                 qPrintable(view.errors().join('\n')));
        // The card opens at (100, 120). The pixel compared below, (104, 400), is 4 px inside its
        // left edge and so in the padding, where neither text nor icon hides the surface colour;
        // the three groups make the card tall enough to reach y = 400.
        ui.services->ui().setCtxMenu(hotkeyRequest(true, false));
        ui.services->ui().setGearMenu(Json{{"top", 24}, {"right", 24}});
        // Reduced motion is not switched on in this test, so the pop-in needs time to end before
        // the picture is taken.
        QTest::qWait(200);
        QVERIFY2(view.errors().isEmpty(), qPrintable(view.errors().join('\n')));
        // The context card is drawn where the model placed it, in the theme's surface colour.
        QCOMPARE(QColor(view.grab().pixel(104, 400)), surface);
        // The theme is part of the name, so the second row does not overwrite the picture of the
        // first.
        view.saveRendering(QStringLiteral("menus-") + theme);
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included below, after the definition.
KUMOPAD_TEST(MenusTest)
#include "tst_menus.moc"
