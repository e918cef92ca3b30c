/*
 * Runs the app's state container end to end against simulated VTube Studio peers, a recording host
 * and a manual clock, then checks the state, the stored config, the model profile or the recorded
 * host calls. A slot usually gives the peers their hotkeys and the config its records first, calls
 * start(), then settle(). That order matters: the container reads the config while it is being
 * built, and sessions connect and load the deck only when settle() runs the due work. Setters and
 * profile actions save within the call, so their results are checked without another settle().
 * moveRule stands apart as a table test of a plain function.
 */
#include "vts/vtsclient.h"

#include "storeharness.h"
#include "testmain.h"

#include <QRegularExpression>
#include <QTest>

using namespace kumopad;
using namespace kumopad::testing;

namespace {

using Harness = StoreHarness;

// The name matters beyond display: a bracketed prefix in it becomes the hotkey's category when
// nothing else supplies one.
Json hotkey(const QString &id, const QString &name, const QString &type = "ToggleExpression",
            const QString &file = {}) {
    return vtsHotkey(id, name, type, file);
}

// Keeps deck order, so one comparison checks both which hotkeys are present and how they are
// arranged.
QStringList ids(const QList<HotkeyEntry> &deck) {
    QStringList out;
    for (const auto &h : deck)
        out << h.id;
    return out;
}

} // namespace

class AppStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void creationDefersSessionsAndRelabelsTray() {
        Harness h;
        // Merged before start(), because the translator must already have the language when
        // start() returns.
        h.config.mergeConfig(Json{{"language", "English"}});
        h.start();
        QCOMPARE(h.translator.cur(), QStringLiteral("English"));
        QCOMPARE(h.store->state().instances.size(), 1);
        QCOMPARE(h.store->state().instances[0].status, QStringLiteral("connecting"));
        QVERIFY(h.store->sessions().entries().isEmpty()); // nothing before the next turn
        QVERIFY(h.host.callsOf("update_tray").isEmpty());
        // Advances by 0 ms: the session and the tray labels wait for a deferred turn, not for time
        // to pass.
        h.settle();
        QCOMPARE(h.store->sessions().entries().size(), 1);
        const auto tray = h.host.callsOf("update_tray");
        QCOMPARE(tray.size(), 1);
        QCOMPARE_JSON(
            tray[0],
            (Json{{"show", "Show window"}, {"expand", "Expand window"}, {"quit", "Quit"}}));
    }

    void firstConnectionBuildsDeckAndStoresToken() {
        Harness h;
        FakePeer &p = h.peer(8001);
        // Both bracket styles, 【Face】 and [Outfit], yield a category while "Wave" has none, so
        // three hotkeys give two categories.
        p.hotkeys = Json::array({hotkey("h1", "【Face】 Smile"), hotkey("h2", "[Outfit] Coat"),
                                 hotkey("h3", "Wave", "TriggerAnimation")});
        h.start();
        h.settle();
        const State &s = h.store->state();
        QCOMPARE(s.instances[0].status, QStringLiteral("connected"));
        QCOMPARE(s.currentModelId, std::optional<QString>("m1"));
        QCOMPARE(ids(s.hotkeys), QStringList({"h1", "h2", "h3"}));
        QCOMPARE(s.categories.size(), 2);
        QCOMPARE(s.categories[0].id, QStringLiteral("Face"));
        QCOMPARE(s.hotkeys[0].cat, std::optional<QString>("Face"));
        // vtsHotkey sends an empty keyCombination, and a hotkey without keys shows a dash.
        QCOMPARE(s.hotkeys[0].key, QStringLiteral("—"));
        QCOMPARE(s.hotkeyOrder, QStringList({"h1", "h2", "h3"}));
        // The granted token is stored with the instance, as exactly four members.
        const Json inst = h.storedConfig()["instances"][0];
        QCOMPARE_JSON(inst["authToken"], Json(toStd(p.grantedToken)));
        // The size check catches any additional member that slips into the stored instance record.
        QCOMPARE(inst.size(), std::size_t(4));
        // Automatic icons were chosen for names that suggest one and saved in the profile.
        bool anyIcon = false;
        for (const auto &hk : s.hotkeys)
            anyIcon = anyIcon || hk.icon.has_value();
        // The test does not fix which names earn an icon; it ties the two facts together: a
        // profile exists after the first load exactly when some hotkey received an icon.
        QCOMPARE(h.config.getModelProfile("m1").has_value(), anyIcon);
    }

    void storedProfileIsLoadedAndFiltered() {
        Harness h;
        Combo c;
        c.id = "c1";
        c.name = "Both";
        c.members = {"h1", "h2"};
        Schedule times;
        times.id = "s1";
        // The two play modes differ on purpose: s1 ("times") belongs in the action order, s2
        // ("loop") must stay out of it.
        times.playMode = "times";
        Schedule loop;
        loop.id = "s2";
        loop.playMode = "loop";
        ModelProfile profile = emptyProfile();
        profile.combos = {c};
        profile.schedules = {times, loop};
        // "gone" is a hotkey the model no longer lists. It has to vanish from both lists on load:
        // the pins become h2 alone, and the order h2, gone, h1 becomes h2, h1.
        profile.pinned = {"gone", "h2"};
        profile.hotkeyOrder = QStringList{"h2", "gone", "h1"};
        HotkeyMeta meta;
        meta.enabled = true;
        meta.locked = true;
        meta.icon = QStringLiteral("star");
        profile.hotkeyMeta.insert("h1", meta);
        h.config.putModelProfile("m1", profile.toJson());
        // With the key erased, the load has to build the action order itself from the combos and
        // schedules.
        Json stored = *h.config.getModelProfile("m1");
        stored.erase("actionOrder"); // an older profile without one
        h.config.putModelProfile("m1", stored);

        h.peer(8001).hotkeys =
            Json::array({hotkey("h1", "One"), hotkey("h2", "Two"), hotkey("h3", "Three")});
        h.start();
        h.settle();
        const State &s = h.store->state();
        QCOMPARE(s.actionOrder, QStringList({"c1", "s1"})); // combos, then "times" schedules
        QCOMPARE(s.pinnedIds, QStringList({"h2"}));
        QCOMPARE(s.hotkeyOrder, QStringList({"h2", "h1"})); // new hotkeys are not added
        // The entries keep the order in which the model lists them, whatever hotkeyOrder says:
        // index 0 is h1 and index 1 is h2, although the stored order starts with h2.
        QVERIFY(s.hotkeys[0].enabled && s.hotkeys[0].locked);
        QCOMPARE(s.hotkeys[0].icon, std::optional<QString>("star"));
        QVERIFY(s.hotkeys[1].pinned);
    }

    void deckFollowsTheFirstConnectedInstance() {
        Harness h;
        // Each port serves a different model with its own hotkey, so the deck's ids reveal which
        // instance it came from.
        h.peer(8001, "mA", "Alpha").hotkeys = Json::array({hotkey("a1", "A one")});
        h.peer(8002, "mB", "Beta").hotkeys = Json::array({hotkey("b1", "B one")});
        h.start();
        // Added before settle(), so both sessions connect in the same run and the deck still
        // belongs to the instance listed first.
        h.store->addInstance(8002, QStringLiteral("Second"));
        h.settle();
        QCOMPARE(h.store->state().currentModelId, std::optional<QString>("mA"));
        QCOMPARE(ids(h.store->state().hotkeys), QStringList({"a1"}));
        QCOMPARE(h.store->connectedSessions().size(), 2);
        QCOMPARE(h.store->state().instances[1].hotkeys.size(), 1); // kept, not shown

        // The first drops: the deck stays, fires go to the second only.
        h.peers.at(8001).setOpenMode(FakePeer::OpenMode::Refuse);
        // The peer already refuses new connections at this point, so an attempt to reconnect
        // cannot bring the first instance back during the longer advance below.
        h.peers.at(8001).closeFromPeer();
        h.settle();
        QCOMPARE(h.store->state().instances[0].status, QStringLiteral("disconnected"));
        QCOMPARE(ids(h.store->state().hotkeys), QStringList({"a1"}));
        const auto sessions = h.store->connectedSessions();
        QCOMPARE(sessions.size(), 1);
        QCOMPARE(sessions[0]->port(), 8002);

        // The second now reports another model: it is current, so the deck follows.
        h.peers.at(8002).model = FakePeer::makeModel("mC", "Gamma");
        h.peers.at(8002).hotkeys = Json::array({hotkey("c1", "C one")});
        // Changing the peer's model and hotkeys is a plain assignment, so virtual time moves on by
        // 2500 ms to let the session notice it.
        h.settle(2500);
        QCOMPARE(h.store->state().currentModelId, std::optional<QString>("mC"));
        QCOMPARE(ids(h.store->state().hotkeys), QStringList({"c1"}));
    }

    void addAndRemoveInstances() {
        Harness h;
        h.peer(8001).hotkeys = Json::array({hotkey("h1", "One")});
        h.start();
        h.settle();
        h.store->addInstance(8002);
        // This reference points into the live state, so it is used up before the next call that
        // changes the instance list.
        const InstanceState &added = h.store->state().instances[1];
        QVERIFY(QRegularExpression("^i\\d{13}$").match(added.config.id).hasMatch());
        // Without a label argument, the port supplies one.
        QCOMPARE(added.config.label, QStringLiteral("Port 8002"));
        QCOMPARE(h.storedConfig()["instances"].size(), std::size_t(2));

        // Removing the only connected instance keeps the deck on screen.
        h.store->removeInstance(h.store->state().instances[0].config.id);
        // The 8002 instance has not been settled yet, so after the removal nothing is connected
        // and the deck can only be the one kept from 8001.
        QCOMPARE(h.store->state().instances.size(), 1);
        QCOMPARE(ids(h.store->state().hotkeys), QStringList({"h1"}));
        QVERIFY(!h.store->sessions().contains(8001));
        QCOMPARE(h.storedConfig()["instances"].size(), std::size_t(1));
        // An unknown id must leave the list as it is.
        h.store->removeInstance("no-such-id");
        QCOMPARE(h.store->state().instances.size(), 1);
    }

    void metadataImportAppliesFoldersAndBindings() {
        Harness h;
        FakePeer &p = h.peer(8001, "m1", "Hiyori", "Hiyori.vtube.json");
        p.hotkeys = Json::array(
            {hotkey("h1", "【Face】 Smile"), hotkey("h2", "[Face] Cry"), hotkey("h3", "Other")});
        // Imitates a model file with one red folder. h1 is filed in it, h2 has an empty folder
        // name, and h3 is not mentioned at all. The colour channels run from 0 to 1, so r 1.0, g
        // 0.0, b 0.0 must come out as #ff0000.
        const Json file = {
            {"FolderInfo",
             {{"HotkeyFolders",
               Json::array({{{"Name", "Faces"},
                             {"Color", {{"r", 1.0}, {"g", 0.0}, {"b", 0.0}, {"a", 1.0}}}}})}}},
            {"Hotkeys",
             Json::array({{{"HotkeyID", "h1"},
                           {"Folder", "Faces"},
                           {"Triggers",
                            {{"Trigger1", "LeftControl"}, {"Trigger2", "N1"}, {"Trigger3", ""}}}},
                          {{"HotkeyID", "h2"}, {"Folder", ""}}})}};
        // RecordingHost answers with whatever modelLookup holds at the time of the call, so it is
        // filled before a session can ask.
        h.host.modelLookup =
            ModelLookupResult{true, QStringLiteral("/m/Hiyori.vtube.json"), dumpQt(file),
                              QStringLiteral("data:image/png;base64,AAAA")};
        // h2's stored category wins over the file.
        ModelProfile profile = emptyProfile();
        HotkeyMeta meta;
        meta.cat = QStringLiteral("Mine");
        profile.hotkeyMeta.insert("h2", meta);
        h.config.putModelProfile("m1", profile.toJson());

        h.start();
        h.settle();
        // settle() moves only the virtual clock, while the import may need turns of the real event
        // loop; QTRY_VERIFY keeps running that loop until the import is done.
        QTRY_VERIFY(!h.store->metadataImportPending());
        const State &s = h.store->state();
        QCOMPARE(h.host.callsOf("read_vts_model").size(), 1);
        QCOMPARE_JSON(h.host.callsOf("read_vts_model")[0]["vtsModelName"],
                      Json("Hiyori.vtube.json"));
        // The file's folder replaces the "Face" category that the bracketed names alone would
        // give, and h2's own "Mine" adds no entry to the list.
        QCOMPARE(s.categories.size(), 1);
        QCOMPARE(s.categories[0].name, QStringLiteral("Faces"));
        QCOMPARE(s.categories[0].color, std::optional<QString>("#ff0000"));
        QCOMPARE(s.hotkeys[0].cat, std::optional<QString>("Faces"));
        QCOMPARE(s.hotkeys[1].cat, std::optional<QString>("Mine"));
        QCOMPARE(s.hotkeys[2].cat, std::nullopt); // in no folder
        // The triggers LeftControl and N1 become the key text. Only the digit is checked, which
        // leaves the wording of the modifier open.
        QVERIFY(s.hotkeys[0].key.contains("1"));
        QCOMPARE(s.currentModelIcon, QStringLiteral("data:image/png;base64,AAAA"));

        // A category derived from the name or the folders is not frozen into the profile, so
        // the next load files the hotkey by the model's folders again; a chosen one stays.
        h.store->togglePin("h1");
        const Json saved = *h.config.getModelProfile("m1");
        QVERIFY(!saved["hotkey_meta"]["h1"].contains("cat"));
        QCOMPARE_JSON(saved["hotkey_meta"]["h2"]["cat"], "Mine");
        // Loads the profile just saved through a new session, which starts the import again and
        // therefore needs the second wait.
        h.store->restart();
        h.settle();
        QTRY_VERIFY(!h.store->metadataImportPending());
        QCOMPARE(h.store->state().hotkeys[0].cat, std::optional<QString>("Faces"));
        QCOMPARE(h.store->state().hotkeys[1].cat, std::optional<QString>("Mine"));
    }

    void emptyModelFileNameSkipsImport() {
        Harness h;
        // peer() was given no file name, so the model reports an empty one and there is nothing to
        // search for.
        h.peer(8001).hotkeys = Json::array({hotkey("h1", "One")});
        h.start();
        h.settle();
        QVERIFY(h.host.callsOf("read_vts_model").isEmpty());
    }

    void globalSettersWriteOnlyTheirField() {
        Harness h;
        // No settle() in this test: no session connects, so the records seen below come from the
        // setters alone.
        h.start();
        // Asks the key-value store directly, because storedConfig() dereferences the stored text
        // and needs a record to exist.
        QVERIFY(!h.kv->get("vts-multi-controller-config")); // nothing written at start
        h.store->setTheme("dark");
        Json stored = h.storedConfig();
        QCOMPARE_JSON(stored["theme"], Json("dark"));
        h.store->setLanguage("日本語");
        QCOMPARE(h.translator.cur(), QStringLiteral("日本語"));
        // The relabelling happens inside setLanguage(), as the deferred one from the start has not
        // run.
        QCOMPARE_JSON(h.host.callsOf("update_tray").last()["quit"], Json("終了"));
        stored = h.storedConfig();
        // Checked again to show that writing the language kept the theme saved before it.
        QCOMPARE_JSON(stored["theme"], Json("dark"));
        QCOMPARE_JSON(stored["language"], Json("日本語"));
        // Values are stored as given, unchecked.
        h.store->setHotkeyView("mosaic");
        QCOMPARE_JSON(h.storedConfig()["hotkeyView"], Json("mosaic"));
    }

    void unchangedStateNotifiesNobody() {
        Harness h;
        h.start();
        int calls = 0;
        Fields seen;
        // The subscription lasts as long as this handle; after the reset below, a real change no
        // longer reaches the callback.
        auto sub = h.store->subscribe([&](const State &now, const State &before, Fields f) {
            ++calls;
            seen = f;
            QVERIFY(now.activeTab != before.activeTab);
        });
        // "all" is already the active tab after the start, so setting it again is no change.
        h.store->setActiveTab("all");
        QCOMPARE(calls, 0);
        h.store->setActiveTab("Face");
        QCOMPARE(calls, 1);
        QCOMPARE(seen, Fields(Field::ActiveTab));
        const QList<HotkeyEntry> before = h.store->state().hotkeys;
        QVERIFY(h.store->state().hotkeys.isSharedWith(before)); // untouched fields keep identity
        sub.reset();
        h.store->setActiveTab("all");
        QCOMPARE(calls, 1);
    }

    // Rows for moveRule, which QtTest pairs by the _data suffix. The moved id takes the index its
    // target had before the move: a onto c leaves b, c, d and goes in at index 2, giving b, c, a,
    // d; d onto b goes in at index 1, giving a, d, b, c. An unknown id on either side, or a move
    // onto itself, leaves the list unchanged.
    void moveRule_data() {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("moved");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("expected");
        const QStringList abcd{"a", "b", "c", "d"};
        QTest::newRow("forward") << abcd << "a"
                                 << "c" << QStringList{"b", "c", "a", "d"};
        QTest::newRow("backward") << abcd << "d"
                                  << "b" << QStringList{"a", "d", "b", "c"};
        QTest::newRow("onto last") << abcd << "a"
                                   << "d" << QStringList{"b", "c", "d", "a"};
        QTest::newRow("missing target") << abcd << "a"
                                        << "x" << abcd;
        QTest::newRow("missing moved") << abcd << "x"
                                       << "a" << abcd;
        QTest::newRow("itself") << abcd << "b"
                                << "b" << abcd;
    }
    void moveRule() {
        QFETCH(QStringList, list);
        QFETCH(QString, moved);
        QFETCH(QString, target);
        QFETCH(QStringList, expected);
        QCOMPARE(moveId(list, moved, target), expected);
    }

    void restartRebuildsFromTheStore() {
        Harness h;
        h.peer(8001).hotkeys = Json::array({hotkey("h1", "One")});
        h.start();
        h.settle();
        int hooks = 0, restarted = 0;
        h.store->addRestartHook([&] { ++hooks; });
        QObject::connect(h.store.get(), &AppStore::restarted, [&] { ++restarted; });
        const int generation = h.store->generation();
        // Plays a schedule whose token has reached 4. The restart must go past that number, since
        // starting over could give a new run a token that an old one still holds.
        h.runtime.scheduleTokens["s1"] = 4;

        // As an import would: a new record in the store, then the restart.
        Json imported = h.config.loadConfig();
        imported["theme"] = "dark";
        h.config.saveConfig(imported);
        // The peer counts sockets over its whole life, so a difference of one after the restart
        // proves a single new connection.
        const int socketsBefore = h.peers.at(8001).socketsCreated();
        h.store->restart();
        // Hooks and the signal have run by the time restart() returns, before any settle().
        QCOMPARE(hooks, 1);
        QCOMPARE(restarted, 1);
        QCOMPARE(h.store->generation(), generation + 1);
        QVERIFY(h.runtime.scheduleTimers.isEmpty());
        QVERIFY(h.runtime.scheduleToken("s1") > 4); // counts on: an old run never matches
        QCOMPARE(h.store->state().theme, QStringLiteral("dark"));
        QVERIFY(h.store->state().hotkeys.isEmpty()); // deck comes back with the new session
        // The old socket closes within restart() and the new one opens only in settle(), so the
        // two never overlap.
        QCOMPARE(h.peers.at(8001).openSockets(), 0);
        h.settle();
        QCOMPARE(h.peers.at(8001).socketsCreated(), socketsBefore + 1);
        QCOMPARE(h.peers.at(8001).openSockets(), 1);
        QCOMPARE(ids(h.store->state().hotkeys), QStringList({"h1"}));
    }

    void profileActionsSave() {
        Harness h;
        h.peer(8001).hotkeys = Json::array({hotkey("h1", "One"), hotkey("h2", "Two")});
        h.start();
        h.settle();
        // Reads the profile from the config store on each call, so the checks see what was saved
        // and not the state in memory. It needs a stored profile, which the first togglePin()
        // guarantees.
        auto profile = [&] { return *h.config.getModelProfile("m1"); };

        h.store->togglePin("h2");
        QCOMPARE_JSON(profile()["pinned"], Json::array({"h2"}));
        // A patch with only some members: the later checks show that the cooldown survives other
        // edits.
        h.store->setHotkeyMeta("h1", Json{{"cooldown", 2.5}, {"icon", "star"}});
        QCOMPARE_JSON(profile()["hotkey_meta"]["h1"]["cooldown"], Json(2.5));
        QCOMPARE_JSON(profile()["hotkey_meta"]["h1"]["icon"], Json("star"));
        h.store->setHotkeyMeta("nope", Json{{"cooldown", 1}}); // changes nothing, still writes
        QCOMPARE_JSON(profile()["hotkey_meta"]["h1"]["cooldown"], Json(2.5));
        h.store->toggleLock("h1");
        QCOMPARE_JSON(profile()["hotkey_meta"]["h1"]["locked"], Json(true));

        Combo c;
        c.id = "c1";
        h.store->addCombo(c);
        Schedule s1;
        s1.id = "s1";
        s1.playMode = "times";
        // Copies s1 and with it the "times" mode, so both schedules qualify for the action order.
        Schedule s2 = s1;
        s2.id = "s2";
        h.store->setSchedules({s1, s2});
        QCOMPARE(h.store->state().actionOrder, QStringList({"c1", "s1", "s2"}));
        // Follows the rule tested in moveRule: s2 takes c1's index 0 and the others shift back.
        h.store->reorderActions("s2", "c1");
        QCOMPARE(h.store->state().actionOrder, QStringList({"s2", "c1", "s1"}));
        s2.playMode = "loop"; // converted: leaves the action order
        h.store->setSchedules({s1, s2});
        QCOMPARE(h.store->state().actionOrder, QStringList({"c1", "s1"}));
        h.store->updateCombo("c1", Json{{"name", "Renamed"}});
        h.store->removeCombo("c1");
        // Removing the combo also takes its id out of the action order, in the state here and in
        // the saved profile below.
        QCOMPARE(h.store->state().actionOrder, QStringList({"s1"}));
        QCOMPARE_JSON(profile()["actionOrder"], Json::array({"s1"}));
        QCOMPARE_JSON(profile()["combos"], Json::array());
        // Pins the number of top-level members, so one that is added or lost shows up here.
        QCOMPARE(profile().size(), std::size_t(9));
    }
};

// Registers the class while static objects are set up, before main() runs. The moc include after
// it is needed because a Q_OBJECT class defined in a .cpp file has its meta-object code compiled
// there.
KUMOPAD_TEST(AppStoreTest)
#include "tst_appstore.moc"
