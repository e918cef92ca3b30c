/*
 * Drives the application store and its services against scripted peers that stand in for VTube
 * Studio, and compares the state, the stored configuration and profiles, and the calls the host
 * recorded. A test builds its own harness, scripts peers and writes stored profiles before
 * start(), then lets time pass with settle() so that connections, polls and time-outs can run.
 * Checks placed before a settle() show what happens at once, those after it what arrives later.
 * The shared helpers build profiles with settings worth losing and cut out the members that depend
 * on the hotkey list.
 */
#include "vts/vtsclient.h"

#include "storeharness.h"
#include "testmain.h"

#include <QRegularExpression>
#include <QTest>

#include <type_traits>

using namespace kumopad;
using namespace kumopad::testing;

namespace {

using Harness = StoreHarness;

Json hotkey(const QString &id, const QString &name, const QString &type = "ToggleExpression",
            const QString &file = {}) {
    return vtsHotkey(id, name, type, file);
}

// The ids come out in deck order, so a comparison checks the sequence as well as which hotkeys are
// there.
QStringList ids(const QList<HotkeyEntry> &deck) {
    QStringList out;
    for (const auto &h : deck)
        out << h.id;
    return out;
}

// A stored profile with settings of every kind for hotkeys `a` and `b`: an uploaded picture, a
// category, a cooldown, a lock, an auto-revert, a pin, an order and a combo of the two.
ModelProfile settingsFor(const QString &a, const QString &b) {
    ModelProfile p = emptyProfile();
    Category face;
    face.id = face.name = QStringLiteral("Face");
    p.categories = {face};
    HotkeyMeta ma;
    ma.cooldown = 2;
    // The picture is 600 letters long after its prefix, so a shortened or dropped icon shows up in
    // a comparison.
    ma.icon = QStringLiteral("img:data:image/png;base64,") + QString(600, QLatin1Char('A'));
    ma.cat = QStringLiteral("Face");
    HotkeyMeta mb;
    mb.locked = true;
    mb.pinned = true;
    mb.autorevert = 3;
    p.hotkeyMeta.insert(a, ma);
    p.hotkeyMeta.insert(b, mb);
    // The pin is written in two places, the flag in the hotkey's settings and this list; both must
    // survive a save.
    p.pinned = {b};
    // The order is the reverse of how the tests' peers report the two hotkeys. A profile rebuilt
    // from the reported list alone would store a, b here and fail the comparison.
    p.hotkeyOrder = QStringList{b, a};
    Combo c;
    c.id = QStringLiteral("c1");
    c.name = QStringLiteral("Both");
    c.members = {a, b};
    p.combos = {c};
    p.actionOrder = QStringList{c.id};
    return p;
}

// The members of a stored profile that the deck's hotkey list decides.
Json deckPart(const Json &profile) {
    // A member missing from the profile becomes null in the result, so losing "pinned" altogether
    // differs from storing an empty list.
    Json out = Json::object();
    for (const char *key : {"categories", "hotkey_meta", "pinned", "hotkeyOrder"})
        out[key] = profile.value(key, Json());
    return out;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table of rows
// for the slot of the same name, which then runs once per row and reads its columns with QFETCH.
class AppStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void creationDefersSessionsAndRelabelsTray() {
        Harness h;
        // The language has to be stored before start(), because the translator is expected to have
        // it as soon as start() returns.
        h.config.mergeConfig(Json{{"language", "English"}});
        h.start();
        QCOMPARE(h.translator.cur(), QStringLiteral("English"));
        QCOMPARE(h.store->state().instances.size(), 1);
        // The instance already reads as connecting although its session does not exist yet: the
        // state comes first, the session on a later turn of the event loop.
        QCOMPARE(h.store->state().instances[0].status, SessionStatus::Connecting);
        QVERIFY(
            h.services->instances().sessions().entries().isEmpty()); // nothing before the next turn
        QVERIFY(h.host.callsOf("update_tray").isEmpty());
        h.settle();
        QCOMPARE(h.services->instances().sessions().entries().size(), 1);
        const auto tray = h.host.callsOf("update_tray");
        QCOMPARE(tray.size(), 1);
        // English labels show that the stored language was in force when the tray was first
        // labelled, and the single call shows it was not labelled twice.
        QCOMPARE_JSON(
            tray[0],
            (Json{{"show", "Show window"}, {"expand", "Expand window"}, {"quit", "Quit"}}));
    }

    void firstConnectionBuildsDeckAndStoresToken() {
        Harness h;
        FakePeer &p = h.peer(8001);
        // The first two names carry a category prefix in the two bracket styles, full-width and
        // square; the third has none. That gives two categories from three hotkeys.
        p.hotkeys = Json::array({hotkey("h1", "【Face】 Smile"), hotkey("h2", "[Outfit] Coat"),
                                 hotkey("h3", "Wave", "TriggerAnimation")});
        h.start();
        h.settle();
        const State &s = h.store->state();
        QCOMPARE(s.instances[0].status, SessionStatus::Connected);
        QCOMPARE(s.currentModelId, std::optional<QString>("m1"));
        QCOMPARE(ids(s.hotkeys), QStringList({"h1", "h2", "h3"}));
        QCOMPARE(s.categories.size(), 2);
        QCOMPARE(s.categories[0].id, QStringLiteral("Face"));
        QCOMPARE(s.hotkeys[0].cat, std::optional<QString>("Face"));
        // No model file supplies key bindings here, so the key shows a dash.
        QCOMPARE(s.hotkeys[0].key, QStringLiteral("—"));
        QCOMPARE(s.hotkeyOrder, QStringList({"h1", "h2", "h3"}));
        // The granted token is stored with the instance, as exactly four members.
        const Json inst = h.storedConfig()["instances"][0];
        QCOMPARE_JSON(inst["authToken"], Json(toStd(p.grantedToken)));
        // The count catches run-time data, such as the status or the hotkey list, leaking into the
        // stored instance.
        QCOMPARE(inst.size(), std::size_t(4));
        // Automatic icons were chosen for names that suggest one and saved in the profile.
        bool anyIcon = false;
        for (const auto &hk : s.hotkeys)
            anyIcon = anyIcon || hk.icon.has_value();
        // Which names get an icon is left open: a profile must exist exactly when at least one
        // icon was chosen. With no icon there is nothing to save, and none may appear.
        QCOMPARE(h.config.getModelProfile("m1").has_value(), anyIcon);
    }

    void storedProfileIsLoadedAndFiltered() {
        Harness h;
        Combo c;
        c.id = "c1";
        c.name = "Both";
        c.members = {"h1", "h2"};
        Schedule times;
        // The two schedules differ in play mode so that the rebuilt action order can show which
        // kind belongs in it.
        times.id = "s1";
        times.playMode = "times";
        Schedule loop;
        loop.id = "s2";
        loop.playMode = "loop";
        ModelProfile profile = emptyProfile();
        profile.combos = {c};
        profile.schedules = {times, loop};
        // "gone" is an id the peer does not report. It stands among known ids in both lists, so
        // the load has to drop it and keep the order of the rest.
        profile.pinned = {"gone", "h2"};
        profile.hotkeyOrder = QStringList{"h2", "gone", "h1"};
        HotkeyMeta meta;
        meta.enabled = true;
        meta.locked = true;
        meta.icon = QStringLiteral("star");
        profile.hotkeyMeta.insert("h1", meta);
        h.config.putModelProfile("m1", profile.toJson());
        // The profile is stored, read back and stored again without its action order, because the
        // member can be taken out of the JSON form but not out of the ModelProfile it was made
        // from.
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
        // Index 0 is h1: the hotkey list keeps the reported order h1, h2, h3, while the stored
        // order h2, h1 lives in hotkeyOrder.
        QVERIFY(s.hotkeys[0].enabled && s.hotkeys[0].locked);
        QCOMPARE(s.hotkeys[0].icon, std::optional<QString>("star"));
        // h2 has no stored hotkey settings of its own, so its flag can come only from the
        // profile's pinned list.
        QVERIFY(s.hotkeys[1].pinned);
    }

    void deckFollowsTheFirstConnectedInstance() {
        Harness h;
        h.peer(8001, "mA", "Alpha").hotkeys = Json::array({hotkey("a1", "A one")});
        h.peer(8002, "mB", "Beta").hotkeys = Json::array({hotkey("b1", "B one")});
        h.start();
        h.services->instances().addInstance(8002, QStringLiteral("Second"));
        h.settle();
        QCOMPARE(h.store->state().currentModelId, std::optional<QString>("mA"));
        QCOMPARE(ids(h.store->state().hotkeys), QStringList({"a1"}));
        QCOMPARE(h.services->instances().connectedSessions().size(), 2);
        QCOMPARE(h.store->state().instances[1].hotkeys.size(), 1); // kept, not shown

        // The first drops: the deck stays, fires go to the second only.
        h.peers.at(8001).setOpenMode(FakePeer::OpenMode::Refuse);
        // Refusing new connections is set up before the close, so that a reconnect cannot bring
        // the first instance back during the checks below.
        h.peers.at(8001).closeFromPeer();
        h.settle();
        QCOMPARE(h.store->state().instances[0].status, SessionStatus::Disconnected);
        QCOMPARE(ids(h.store->state().hotkeys), QStringList({"a1"}));
        // The state may still list both instances; the connected sessions decide where a fire
        // goes, and the one left is on port 8002.
        const auto sessions = h.services->instances().connectedSessions();
        QCOMPARE(sessions.size(), 1);
        QCOMPARE(sessions[0]->port(), 8002);

        // The second now reports another model: it is current, so the deck follows.
        h.peers.at(8002).model = FakePeer::makeModel("mC", "Gamma");
        h.peers.at(8002).hotkeys = Json::array({hotkey("c1", "C one")});
        // The model change is found by polling, so a poll period of 2.5 s has to pass before the
        // deck can follow.
        h.settle(2500);
        QCOMPARE(h.store->state().currentModelId, std::optional<QString>("mC"));
        QCOMPARE(ids(h.store->state().hotkeys), QStringList({"c1"}));
    }

    // A hotkey list that VTube Studio fails to give is not "a model without hotkeys": the deck
    // stays as it was, a save keeps every stored setting of the model's hotkeys, and the list
    // asked again rebuilds the deck.
    void failedHotkeyListKeepsTheModelsSettings_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("afterReconnect");
        QTest::addColumn<QString>("save");
        // The rows cross two ways to fail with two moments, the first connection and a reconnect,
        // and use a different save in each. The hotkey lock is tried after a reconnect, where the
        // deck already holds h1 from the first connection.
        QTest::newRow("first connection, APIError, combo lock") << "apiError" << false << "combo";
        QTest::newRow("first connection, time-out, reorder") << "timeout" << false << "reorder";
        QTest::newRow("reconnect, APIError, lock a hotkey") << "apiError" << true << "lock";
        QTest::newRow("reconnect, time-out, plain save") << "timeout" << true << "save";
    }

    void failedHotkeyListKeepsTheModelsSettings() {
        QFETCH(QString, failure);
        QFETCH(bool, afterReconnect);
        QFETCH(QString, save);
        Harness h;
        const ModelProfile stored = settingsFor("h1", "h2");
        h.config.putModelProfile("m1", stored.toJson());
        // The expected part is read back from the store instead of taken from the struct, so both
        // sides of the later comparison have passed through the same storage.
        Json storedDeck = deckPart(*h.config.getModelProfile("m1"));
        FakePeer &p = h.peer(8001);
        p.hotkeys = Json::array({hotkey("h1", "One"), hotkey("h2", "Two")});
        // The failure is a lambda because it is switched on at different times: before start() for
        // a first connection, after a good first load for a reconnect. A time-out is played by a
        // request that gets no answer.
        const auto fail = [&] {
            p.on("HotkeysInCurrentModelRequest",
                 failure == "timeout" ? FakePeer::Reply::never()
                                      : FakePeer::Reply::apiError(152, "Model not found"));
        };
        if (!afterReconnect)
            fail();
        h.start();
        h.settle();
        if (afterReconnect) {
            QCOMPARE(ids(h.store->state().hotkeys), QStringList({"h1", "h2"}));
            // The deck as the first connection saves it (in the current stored form) is what a
            // failed list must keep.
            h.services->profiles().saveCurrentProfile();
            storedDeck = deckPart(*h.config.getModelProfile("m1"));
            fail();
            p.closeFromPeer();
            h.settle(5000);
            QCOMPARE(h.store->state().instances[0].status, SessionStatus::Connected);
            // The connection is up again but the list request still waits. Twelve seconds take it
            // to its time-out, and the deck must come through that unchanged.
            h.settle(12000); // the list request fails
            QCOMPARE(ids(h.store->state().hotkeys), QStringList({"h1", "h2"}));
            QVERIFY(h.store->state().hotkeys[1].locked);
        }
        // The model is known even though its list is not. That is what makes a save risky here: it
        // goes to the profile of m1 while the deck cannot speak for that model's hotkeys.
        QCOMPARE(h.store->state().currentModelId, std::optional<QString>("m1"));

        // Each branch saves by a different route. Moving c1 onto itself leaves the order as it
        // was, so the hotkey part of the profile has no reason to change in that row.
        if (save == "combo")
            h.services->profiles().toggleComboLock("c1");
        else if (save == "reorder")
            h.services->profiles().reorderActions("c1", "c1");
        else if (save == "lock")
            h.services->profiles().toggleLock("h1");
        else
            h.services->profiles().saveCurrentProfile();
        // Three of the four rows expect the hotkey part untouched. Locking h1 may change that one
        // flag and nothing beside it.
        Json expected = storedDeck;
        if (save == "lock")
            expected["hotkey_meta"]["h1"]["locked"] = true;
        QCOMPARE_JSON(deckPart(*h.config.getModelProfile("m1")), expected);
        // The new combo lock in the profile shows that the save did take place: the hotkey
        // settings were kept by the save, not by skipping it.
        if (save == "combo")
            QCOMPARE_JSON((*h.config.getModelProfile("m1"))["combos"][0]["locked"], Json(true));

        // VTube Studio answers again: the next request rebuilds the deck from the stored settings.
        p.clearScript("HotkeysInCurrentModelRequest");
        // Fifteen seconds cover the worst case: a request still waiting runs out after 12 s, and
        // the next poll comes 2.5 s later, at 14.5 s.
        h.settle(15000);
        const State &s = h.store->state();
        QCOMPARE(ids(s.hotkeys), QStringList({"h1", "h2"}));
        // The icon is compared with the profile built at the top of the test, so the whole
        // 600-letter picture must have survived the failure, the save and the rebuild.
        QCOMPARE(s.hotkeys[0].icon, stored.hotkeyMeta.find("h1")->icon);
        QVERIFY(s.hotkeys[1].locked);
        QCOMPARE(s.pinnedIds, QStringList({"h2"}));
        QCOMPARE(s.hotkeyOrder, QStringList({"h2", "h1"}));
    }

    // Between a model change and the new model's hotkey list the deck still holds the previous
    // model's hotkeys: a save then (an auto-revert, a lock, a new combo) stores the new model's
    // other settings but nothing of that deck, and leaves the previous model's profile alone.
    void saveBeforeTheNewModelsListKeepsItsSettings_data() {
        QTest::addColumn<QString>("list");
        QTest::newRow("list slow to come") << "slow";
        QTest::newRow("list request fails") << "fails";
    }

    void saveBeforeTheNewModelsListKeepsItsSettings() {
        QFETCH(QString, list);
        Harness h;
        h.config.putModelProfile("m1", settingsFor("h1", "h2").toJson());
        h.config.putModelProfile("m2", settingsFor("k1", "k2").toJson());
        const Json m2Deck = deckPart(*h.config.getModelProfile("m2"));
        FakePeer &p = h.peer(8001);
        // The scripted reply below captures this flag by reference, so clearing it later changes
        // the answers without scripting the peer again.
        bool failing = list == "fails";
        // The answer depends on the model asked for. Requests for m1 succeed at once, which gives
        // the deck its old list; trouble starts with m2.
        p.on("HotkeysInCurrentModelRequest", [&](const Json &req) {
            if (req["data"]["modelID"] == "m1")
                return FakePeer::Reply::with(
                    {{"availableHotkeys",
                      Json::array({hotkey("h1", "One"), hotkey("h2", "Two")})}});
            if (failing)
                return FakePeer::Reply::apiError(152, "Model not found");
            // The last argument delays the answer: 8000 ms in the slow row, none in the other,
            // whose list comes at once when the failure is lifted.
            return FakePeer::Reply::with(
                {{"availableHotkeys", Json::array({hotkey("k1", "Ka"), hotkey("k2", "Ke")})}},
                list == "slow" ? 8000 : 0);
        });
        h.start();
        h.settle();
        // The copy is taken after the first load, not before it, because a load can itself save,
        // for example when it chooses icons.
        const Json m1Before = *h.config.getModelProfile("m1");

        p.model = FakePeer::makeModel("m2", "Other");
        h.settle(2500);
        QCOMPARE(h.store->state().currentModelId, std::optional<QString>("m2"));
        QCOMPARE(ids(h.store->state().hotkeys), QStringList({"h1", "h2"})); // still the old list
        h.services->profiles().saveCurrentProfile(); // what an auto-revert firing now does
        // h1 belongs to m1, while the current model is m2. The lock may show on the old deck, but
        // it must reach neither profile, as the two comparisons below check.
        h.services->profiles().toggleLock("h1");
        Combo c;
        c.id = QStringLiteral("c2");
        h.services->profiles().addCombo(c);
        const Json m2 = *h.config.getModelProfile("m2");
        QCOMPARE_JSON(deckPart(m2), m2Deck);
        // The stored profile had one combo and c2 makes two: the save holds back the hotkey
        // settings but still writes what does not depend on the deck.
        QCOMPARE(m2["combos"].size(), std::size_t(2));
        QCOMPARE_JSON(*h.config.getModelProfile("m1"), m1Before);

        // The new model's own list replaces the deck; from then on saves store it.
        failing = false;
        // In the slow row the delayed list arrives within this time; in the failing row a later
        // request finds the flag cleared and gets the list.
        h.settle(8000);
        QCOMPARE(ids(h.store->state().hotkeys), QStringList({"k1", "k2"}));
        QVERIFY(h.store->state().hotkeys[1].locked);
        h.services->profiles().toggleLock("k1");
        const Json after = *h.config.getModelProfile("m2");
        QCOMPARE_JSON(after["hotkey_meta"]["k1"]["locked"], Json(true));
        // k2 was not touched, so its lock, pin and auto-revert must come back unchanged from a
        // save that now does store the deck.
        QCOMPARE_JSON(after["hotkey_meta"]["k2"], m2Deck["hotkey_meta"]["k2"]);
        QCOMPARE_JSON(after["pinned"], Json::array({"k2"}));
    }

    void addAndRemoveInstances() {
        Harness h;
        h.peer(8001).hotkeys = Json::array({hotkey("h1", "One")});
        h.start();
        h.settle();
        h.services->instances().addInstance(8002);
        // This reference points into the state's list. It is read before the removal below, which
        // changes that list, and must not be used after it.
        const InstanceState &added = h.store->state().instances[1];
        QVERIFY(QRegularExpression("^i\\d{13}$").match(added.config.id).hasMatch());
        // No label was passed, so one is made from the port.
        QCOMPARE(added.config.label, QStringLiteral("Port 8002"));
        QCOMPARE(h.storedConfig()["instances"].size(), std::size_t(2));

        // Removing the only connected instance keeps the deck on screen.
        h.services->instances().removeInstance(h.store->state().instances[0].config.id);
        QCOMPARE(h.store->state().instances.size(), 1);
        QCOMPARE(ids(h.store->state().hotkeys), QStringList({"h1"}));
        // The session is gone as soon as the removal returns, without a settle() in between.
        QVERIFY(!h.services->instances().sessions().contains(8001));
        QCOMPARE(h.storedConfig()["instances"].size(), std::size_t(1));
        // An unknown id is ignored: the remaining instance stays.
        h.services->instances().removeInstance("no-such-id");
        QCOMPARE(h.store->state().instances.size(), 1);
    }

    void metadataImportAppliesFoldersAndBindings() {
        Harness h;
        // The last argument is the model's file name. The import needs one to look up; with an
        // empty name the host is not asked at all.
        FakePeer &p = h.peer(8001, "m1", "Hiyori", "Hiyori.vtube.json");
        p.hotkeys = Json::array(
            {hotkey("h1", "【Face】 Smile"), hotkey("h2", "[Face] Cry"), hotkey("h3", "Other")});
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
        // The lookup result has to be in place before start(), since the import runs as part of
        // the first load.
        h.host.modelLookup =
            ModelLookupResult{true, QStringLiteral("/m/Hiyori.vtube.json"), dumpQt(file),
                              QStringLiteral("data:image/png;base64,AAAA")};
        // h2's stored category (the user's) wins over the file, and keeps a tab of its own.
        ModelProfile profile = emptyProfile();
        HotkeyMeta meta;
        meta.cat = QStringLiteral("Mine");
        profile.hotkeyMeta.insert("h2", meta);
        h.config.putModelProfile("m1", profile.toJson());

        h.start();
        h.settle();
        // The import finishes on its own time after the connection, so the categories and keys are
        // read once it is no longer pending.
        QTRY_VERIFY(!h.services->instances().metadataImportPending());
        const State &s = h.store->state();
        QCOMPARE(h.host.callsOf("read_vts_model").size(), 1);
        QCOMPARE_JSON(h.host.callsOf("read_vts_model")[0]["vtsModelName"],
                      Json("Hiyori.vtube.json"));
        // The two tabs are the file's folder and the user's "Mine". The name prefix "Face" makes
        // no tab here, because the file has folders.
        QCOMPARE(s.categories.size(), 2);
        QCOMPARE(s.categories[0].name, QStringLiteral("Faces"));
        // Colour channels run from 0 to 1 in the file: red 1.0 becomes ff and the zeros become 00,
        // which gives #ff0000.
        QCOMPARE(s.categories[0].color, std::optional<QString>("#ff0000"));
        QCOMPARE(s.categories[1].name, QStringLiteral("Mine"));
        QCOMPARE(s.hotkeys[0].cat, std::optional<QString>("Faces"));
        QCOMPARE(s.hotkeys[1].cat, std::optional<QString>("Mine"));
        QCOMPARE(s.hotkeys[2].cat, std::nullopt); // in no folder
        // h1's second trigger is N1, so the label must show a 1 in place of the dash.
        QVERIFY(s.hotkeys[0].key.contains("1"));
        QCOMPARE(s.currentModelIcon, QStringLiteral("data:image/png;base64,AAAA"));

        // The profile keeps each hotkey's category with where it came from, so the next load
        // can file the hotkey by the model's folders again while a chosen one stays.
        h.services->profiles().togglePin("h1");
        const Json saved = *h.config.getModelProfile("m1");
        QCOMPARE_JSON(saved["hotkey_meta"]["h1"]["cat"], "Faces");
        QCOMPARE_JSON(saved["hotkey_meta"]["h1"]["catSource"], "folder");
        QCOMPARE_JSON(saved["hotkey_meta"]["h2"]["cat"], "Mine");
        QCOMPARE_JSON(saved["hotkey_meta"]["h2"]["catSource"], "user");
        h.store->restart();
        h.settle();
        QTRY_VERIFY(!h.services->instances().metadataImportPending());
        QCOMPARE(h.store->state().hotkeys[0].cat, std::optional<QString>("Faces"));
        QCOMPARE(h.store->state().hotkeys[1].cat, std::optional<QString>("Mine"));

        // Dropped on "Uncategorized", h1 stays out of the folder the file gives it.
        h.services->profiles().setHotkeyMeta("h1", Json{{"cat", nullptr}});
        const Json dropped = h.config.getModelProfile("m1")->at("hotkey_meta")["h1"];
        // No category together with the source "user" records a choice. Without the source, the
        // next load could not tell it from a hotkey not yet filed and would put h1 back in
        // "Faces".
        QVERIFY(!dropped.contains("cat"));
        QCOMPARE_JSON(dropped["catSource"], "user");
        h.store->restart();
        h.settle();
        QTRY_VERIFY(!h.services->instances().metadataImportPending());
        QCOMPARE(h.store->state().hotkeys[0].cat, std::nullopt);
    }

    // A model's categories over a load with a stored profile: the tabs and each hotkey's
    // category, with the model file found or not. Whatever happens, no hotkey is filed under
    // a category without a tab.
    void categoriesOverALoad_data() {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("file"); // the model settings file; empty: not found
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<QStringList>("cats"); // h1, h2, h3; "-" for none

        // Saved while the file had the folders Faces (h1) and Body (h3); h2 was in none.
        const QString savedWithFolders = R"({"categories": [{"id": "Faces", "name": "Faces",
              "color": "#ff0000"}, {"id": "Body", "name": "Body"}],
            "hotkey_meta": {"h1": {"cat": "Faces", "catSource": "folder"},
                            "h2": {"catSource": "folder"},
                            "h3": {"cat": "Body", "catSource": "folder"}}})";
        // Against the saved profile this file moves all three hotkeys: h1 from Faces to Body, h2
        // from none to Faces, h3 from Body to none. An empty folder name means no folder.
        const QString folders = R"({"FolderInfo": {"HotkeyFolders": [{"Name": "Faces"},
              {"Name": "Body"}]}, "Hotkeys": [{"HotkeyID": "h1", "Folder": "Body"},
              {"HotkeyID": "h2", "Folder": "Faces"}, {"HotkeyID": "h3", "Folder": ""}]})";
        const QString onlyFaces = R"({"FolderInfo": {"HotkeyFolders": [{"Name": "Faces"}]},
            "Hotkeys": [{"HotkeyID": "h1", "Folder": "Faces"}, {"HotkeyID": "h2",
              "Folder": "Faces"}, {"HotkeyID": "h3", "Folder": "Faces"}]})";
        const QString noFolders = R"({"Hotkeys": [{"HotkeyID": "h1"}]})";

        QTest::newRow("file briefly missing: the saved folders stay")
            << savedWithFolders << QString() << QStringList{"Faces", "Body"}
            << QStringList{"Faces", "-", "Body"};
        QTest::newRow("file found again: it refiles them")
            << savedWithFolders << folders << QStringList{"Faces", "Body"}
            << QStringList{"Body", "Faces", "-"};
        // Categories that came from folders do not outlive the folders. h1 and h2 fall back to
        // their "Face" prefix, h3 has no prefix, and the tabs Faces and Body go.
        QTest::newRow("file without folders now: the name prefixes")
            << savedWithFolders << noFolders << QStringList{"Face"}
            << QStringList{"Face", "Face", "-"};
        // The file puts all three in Faces. h1 keeps the chosen Body, whose tab and colour come
        // from the profile because the file has no such folder; h2 stays in none by choice; h3 has
        // no stored choice and follows the file.
        QTest::newRow("the user's choices win over the file, with their tab")
            << R"({"categories": [{"id": "Faces", "name": "Faces"}, {"id": "Body",
                   "name": "Body", "color": "#00ff00"}],
                   "hotkey_meta": {"h1": {"cat": "Body", "catSource": "user"},
                                   "h2": {"catSource": "user"}}})"
            << onlyFaces << QStringList{"Faces", "Body"} << QStringList{"Body", "-", "Faces"};
        // Without the file the prefixes supply the tab "Face", which stays although no hotkey is
        // filed there: h1 was put in Faces and h2 in none by the user.
        QTest::newRow("the user's choices stand without the file")
            << R"({"categories": [{"id": "Faces", "name": "Faces"}],
                   "hotkey_meta": {"h1": {"cat": "Faces", "catSource": "user"},
                                   "h2": {"catSource": "user"}}})"
            << QString() << QStringList{"Face", "Faces"} << QStringList{"Faces", "-", "-"};
        // Profiles written before the source was kept: every category stored, or only chosen.
        QTest::newRow("older profile, file found: prefixes refiled, own category kept")
            << R"({"categories": [{"id": "Faces", "name": "Faces"}],
                   "hotkey_meta": {"h1": {"cat": "Face"}, "h2": {"cat": "Face"},
                                   "h3": {"cat": "Mine"}}})"
            << onlyFaces << QStringList{"Faces", "Mine"} << QStringList{"Faces", "Faces", "Mine"};
        // h2 has no stored settings and takes "Face" from its name. h3 keeps the stored "Faces",
        // which therefore needs its tab beside the one from the prefixes.
        QTest::newRow("older profile, file missing")
            << R"({"categories": [{"id": "Faces", "name": "Faces"}],
                   "hotkey_meta": {"h1": {"cat": "Face"}, "h3": {"cat": "Faces"}}})"
            << QString() << QStringList{"Face", "Faces"} << QStringList{"Face", "Face", "Faces"};
    }
    void categoriesOverALoad() {
        QFETCH(QString, profile);
        QFETCH(QString, file);
        QFETCH(QStringList, tabs);
        QFETCH(QStringList, cats);

        Harness h;
        h.peer(8001, "m1", "Hiyori", "Hiyori.vtube.json").hotkeys = Json::array(
            {hotkey("h1", "【Face】 Smile"), hotkey("h2", "[Face] Cry"), hotkey("h3", "Wave")});
        if (!file.isEmpty())
            h.host.modelLookup =
                ModelLookupResult{true, QStringLiteral("/m/Hiyori.vtube.json"), file, QString()};
        // The row's text is stored as it stands, not passed through ModelProfile, so that profiles
        // without a category source reach the load in their older form. The text must be valid
        // JSON, as the parse result is used directly.
        h.config.putModelProfile("m1", *parseJson(profile.toStdString()));
        h.start();
        h.settle();
        QTRY_VERIFY(!h.services->instances().metadataImportPending());
        // The host is asked once in the rows without a file too; not finding it does not lead to a
        // second lookup.
        QCOMPARE(h.host.callsOf("read_vts_model").size(), 1);

        const State &s = h.store->state();
        // This local list hides the helper function ids() for the rest of the test.
        QStringList ids, filed;
        for (const Category &c : s.categories)
            ids << c.id;
        for (const HotkeyEntry &e : s.hotkeys)
            filed << e.cat.value_or("-");
        QCOMPARE(ids, tabs);
        QCOMPARE(filed, cats);
        // This holds for all rows, whatever their expected values: a category without a tab would
        // leave its hotkey unreachable by tab.
        for (const HotkeyEntry &e : s.hotkeys)
            QVERIFY2(!e.cat || ids.contains(*e.cat),
                     qPrintable(e.id + " under " + e.cat.value_or(QString())));
        // A category coming back as a tab keeps its colour.
        for (const Category &c : s.categories)
            if (c.id == "Body" && profile.contains("#00ff00"))
                QCOMPARE(c.color, std::optional<QString>("#00ff00"));
    }

    void emptyModelFileNameSkipsImport() {
        Harness h;
        h.peer(8001).hotkeys = Json::array({hotkey("h1", "One")});
        h.start();
        h.settle();
        QVERIFY(h.host.callsOf("read_vts_model").isEmpty());
    }

    void globalSettersWriteOnlyTheirField() {
        Harness h;
        h.start();
        QVERIFY(!h.kv->get("vts-multi-controller-config")); // nothing written at start
        h.services->settings().setTheme("dark");
        Json stored = h.storedConfig();
        QCOMPARE_JSON(stored["theme"], Json("dark"));
        h.services->settings().setLanguage("日本語");
        QCOMPARE(h.translator.cur(), QStringLiteral("日本語"));
        // A change of language relabels the tray at once, so the last recorded call already has
        // the new text.
        QCOMPARE_JSON(h.host.callsOf("update_tray").last()["quit"], Json("終了"));
        stored = h.storedConfig();
        QCOMPARE_JSON(stored["theme"], Json("dark"));
        QCOMPARE_JSON(stored["language"], Json("日本語"));
        // Values are stored as given, unchecked.
        h.services->settings().setHotkeyView("mosaic");
        QCOMPARE_JSON(h.storedConfig()["hotkeyView"], Json("mosaic"));
    }

    // Every listed setting: its setter changes only its own field, writes only its own stored
    // member, and the next start reads it back.
    void everySettingRoundTrips() {
        Harness h;
        h.start();
        const ControllerConfig defaults;
        // Gives a value that differs from the default: a switch is flipped, a text gets "-changed"
        // added. The check after the restart calls it again on the same default, so the changed
        // values need not be kept.
        auto other = [](const auto &value) {
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, bool>)
                return !value;
            else
                return value + QStringLiteral("-changed");
        };
        Fields seen;
        auto sub = h.store->subscribe([&](const State &, const State &, Fields f) { seen = f; });
// Runs once per setting. Putting the member's old value back into the new record must give the old
// record again, which proves that no other member was written. The first setting has no earlier
// record, since nothing is stored at start, and skips that comparison.
#define CHECK_SETTING(member, Bit, Type, fallback, nullable)                                       \
    {                                                                                              \
        QCOMPARE(h.store->state().member, defaults.member);                                        \
        const Type changed = other(defaults.member);                                               \
        const Json before = h.kv->get("vts-multi-controller-config") ? h.storedConfig() : Json();  \
        h.services->settings().set##Bit(changed);                                                  \
        QCOMPARE(seen, Fields(Field::Bit));                                                        \
        QCOMPARE(h.store->state().member, changed);                                                \
        Json after = h.storedConfig();                                                             \
        QCOMPARE_JSON(after[#member], setting::toJson(changed));                                   \
        if (before.is_object()) {                                                                  \
            after[#member] = before[#member];                                                      \
            QCOMPARE_JSON(after, before);                                                          \
        }                                                                                          \
    }
        // The list macro supplies the settings, so one added there is tested without a change
        // here. Each default is checked just before its own change, which also exposes an earlier
        // setter that touched a later setting.
        KUMOPAD_SETTINGS(CHECK_SETTING)
#undef CHECK_SETTING
        sub.reset();
        // The state is rebuilt from the store, so the values checked next have been read back and
        // are not left over from the setters.
        h.store->restart();
#define CHECK_STORED(member, Bit, Type, fallback, nullable)                                        \
    QCOMPARE(h.store->state().member, other(defaults.member));
        KUMOPAD_SETTINGS(CHECK_STORED)
#undef CHECK_STORED
    }

    void unchangedStateNotifiesNobody() {
        Harness h;
        h.start();
        int calls = 0;
        Fields seen;
        auto sub = h.store->subscribe([&](const State &now, const State &before, Fields f) {
            ++calls;
            seen = f;
            QVERIFY(now.activeTab != before.activeTab);
        });
        // "all" is already the active tab, so the call changes nothing and the subscriber must
        // stay silent.
        h.services->ui().setActiveTab("all");
        QCOMPARE(calls, 0);
        h.services->ui().setActiveTab("Face");
        QCOMPARE(calls, 1);
        QCOMPARE(seen, Fields(Field::ActiveTab));
        const QList<HotkeyEntry> before = h.store->state().hotkeys;
        QVERIFY(h.store->state().hotkeys.isSharedWith(before)); // untouched fields keep identity
        // Dropping the handle ends the subscription: the tab changes once more below, but the
        // count stays at 1.
        sub.reset();
        h.services->ui().setActiveTab("all");
        QCOMPARE(calls, 1);
    }

    void moveRule_data() {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("moved");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("expected");
        const QStringList abcd{"a", "b", "c", "d"};
        // The moved id takes the index its target had in the full list. "c" is at 2; without "a"
        // the list is b, c, d, and inserting at 2 gives b, c, a, d.
        QTest::newRow("forward") << abcd << "a"
                                 << "c" << QStringList{"b", "c", "a", "d"};
        // Moving back puts the id before its target: "b" is at 1, and inserting "d" there gives a,
        // d, b, c.
        QTest::newRow("backward") << abcd << "d"
                                  << "b" << QStringList{"a", "d", "b", "c"};
        // The target's index 3 equals the length of the list once "a" is out, so the insertion
        // must work as an append.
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
        QObject::connect(h.store, &AppStore::restarted, [&] { ++restarted; });
        const int generation = h.services->generation();
        // A token is set by hand so that the restart has a count to carry on from; starting again
        // at zero could let a late callback of an old run match a new one.
        h.runtime.scheduleTokens["s1"] = 4;

        // As an import would: a new record in the store, then the restart.
        Json imported = h.config.loadConfig();
        imported["theme"] = "dark";
        h.config.saveConfig(imported);
        // Sockets are counted before the restart, so that the later check can ask for exactly one
        // more and catch a double connection.
        const int socketsBefore = h.peers.at(8001).socketsCreated();
        h.store->restart();
        // The hook and the signal have both run by the time restart() returns, as no event loop
        // turn lies between.
        QCOMPARE(hooks, 1);
        QCOMPARE(restarted, 1);
        QCOMPARE(h.services->generation(), generation + 1);
        QVERIFY(h.runtime.scheduleTimers.isEmpty());
        QVERIFY(h.runtime.scheduleToken("s1") > 4); // counts on: an old run never matches
        QCOMPARE(h.store->state().theme, QStringLiteral("dark"));
        QVERIFY(h.store->state().hotkeys.isEmpty()); // deck comes back with the new session
        // The old socket is closed within the restart and the new one opens on a later turn, so
        // the two sessions do not overlap on the port.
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
        // The profile is read from the store at each call, so the checks below see what was saved
        // and not just what the state holds.
        auto profile = [&] { return *h.config.getModelProfile("m1"); };

        h.services->profiles().togglePin("h2");
        QCOMPARE_JSON(profile()["pinned"], Json::array({"h2"}));
        h.services->profiles().setHotkeyMeta("h1", Json{{"cooldown", 2.5}, {"icon", "star"}});
        QCOMPARE_JSON(profile()["hotkey_meta"]["h1"]["cooldown"], Json(2.5));
        QCOMPARE_JSON(profile()["hotkey_meta"]["h1"]["icon"], Json("star"));
        h.services->profiles().setHotkeyMeta(
            "nope", Json{{"cooldown", 1}}); // changes nothing, still writes
        // The change for an unknown id must not spill over to h1, whose cooldown stays at 2.5.
        QCOMPARE_JSON(profile()["hotkey_meta"]["h1"]["cooldown"], Json(2.5));
        h.services->profiles().toggleLock("h1");
        QCOMPARE_JSON(profile()["hotkey_meta"]["h1"]["locked"], Json(true));

        Combo c;
        c.id = "c1";
        h.services->profiles().addCombo(c);
        Schedule s1;
        s1.id = "s1";
        s1.playMode = "times";
        // The copy takes over the play mode "times", so both schedules belong in the action order
        // until s2 is converted below.
        Schedule s2 = s1;
        s2.id = "s2";
        h.services->profiles().setSchedules({s1, s2});
        QCOMPARE(h.store->state().actionOrder, QStringList({"c1", "s1", "s2"}));
        h.services->profiles().reorderActions("s2", "c1");
        // The same move rule as for hotkeys: c1 was at index 0, so s2 goes there and the other two
        // move down.
        QCOMPARE(h.store->state().actionOrder, QStringList({"s2", "c1", "s1"}));
        s2.playMode = "loop"; // converted: leaves the action order
        h.services->profiles().setSchedules({s1, s2});
        // The list c1, s1 is the reordered s2, c1, s1 without s2: what remains keeps its place.
        QCOMPARE(h.store->state().actionOrder, QStringList({"c1", "s1"}));
        h.services->profiles().updateCombo("c1", Json{{"name", "Renamed"}});
        h.services->profiles().removeCombo("c1");
        QCOMPARE(h.store->state().actionOrder, QStringList({"s1"}));
        QCOMPARE_JSON(profile()["actionOrder"], Json::array({"s1"}));
        QCOMPARE_JSON(profile()["combos"], Json::array());
        // The stored profile has a fixed set of nine members; one added or lost by these actions
        // changes the count.
        QCOMPARE(profile().size(), std::size_t(9));
    }
};

KUMOPAD_TEST(AppStoreTest)
#include "tst_appstore.moc"
