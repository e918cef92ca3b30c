/*
 * Checks what ConfigStore makes of the text kept in a KvStore: the settings record with its model
 * profiles, the avatar records and the saved accents. Most tests plant a text past ConfigStore
 * with setRaw or kv->put, run one or more operations, and compare both the value read back and the
 * text then stored. The expected record is mostly built by defaultsWith, which lays a small patch
 * over ConfigStore::defaults(). Comparisons are made on dumped text, so the order of members
 * counts as much as their values.
 */
#include "storage/configstore.h"
#include "storage/kvstore.h"
#include "storage/records.h"

#include "storefixture.h"
#include "testmain.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace kumopad;
using kumopad::testing::TempStore;

namespace {

// Dereferences the parse result unchecked, so it takes only text known to be valid JSON. Damaged
// texts go to the store through setRaw or kv->put instead.
Json parsed(const QString &text) { return *parseJson(text); }

// The defaults with `patch` laid over at the top level (members replaced whole, new appended).
QString defaultsWith(const QString &patch) {
    // Known members stay in the place the defaults give them and new ones follow in the patch's
    // order: {"zz":1,"theme":"dark"} gives the default members with theme dark in its usual place,
    // then zz.
    return dumpQt(ConfigStore::overlay(ConfigStore::defaults(), parsed(patch)));
}

// Lists the members in the order the object holds them, unsorted, so that a test can check the
// order itself.
QStringList keysOf(const Json &j) {
    QStringList out;
    for (auto it = j.begin(); it != j.end(); ++it)
        out << toQt(it.key());
    return out;
}

} // namespace

// Qt Test pairs each name_data() with the slot name() and runs the slot once per row; QFETCH finds
// a column by its name and type, so columns, rows and QFETCH lines must be changed together. Every
// run that needs a store makes its own TempStore, so no row sees what another one wrote.
class ConfigStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultsAreTheFirstStartRecord() {
        // Written out by hand rather than taken from the code, so that a changed default, or a
        // changed order of members, shows up here. compact() parses and dumps it again, which
        // removes the spaces between members.
        const QString expected = kumopad::testing::compact(
            R"({"theme": "light", "accent": "#c4b5ff", "language": "中文", "showBindings": true,)"
            R"( "pinnedTop": true, "hotkeyView": "grid", "comboView": "list",)"
            R"( "instances": [{"id": "i1", "port": 8001, "label": "主鏡頭 Main", "authToken": null}],)"
            R"( "modelProfiles": {},)"
            R"( "scanConfig": {"mode": "full", "order": "sequential", "speedMode": "fixed",)"
            R"( "holdSec": 2.5, "intervalMs": 400, "cycle": false, "autoMotion": true, "speed": 1,)"
            R"( "ampl": 100, "jitter": true, "autoBlink": true, "blinkCount": 3, "blinkSpeed": 140,)"
            R"( "closeStay": 2, "closeSmile": 1.5, "staticStay": 1, "staticSmile": 2,)"
            R"( "paramOn": {"FaceAngleX": true, "FaceAngleY": true, "FaceAngleZ": true}}})");
        QCOMPARE(dumpQt(ConfigStore::defaults()), expected);

        // Each call is a fresh value: changing one leaves the next untouched.
        Json first = ConfigStore::defaults();
        // Changes a list and a nested object, so that data shared between two calls would show at
        // either depth.
        first["instances"].clear();
        first["scanConfig"].erase("paramOn");
        QCOMPARE(dumpQt(ConfigStore::defaults()), expected);

        // Nothing is written on a first start.
        TempStore store;
        QVERIFY(store.kv);
        QCOMPARE(dumpQt(store.config.loadConfig()), expected);
        // Reading gave the full defaults, yet there is still no record: nullopt, not an empty
        // text.
        QVERIFY(!store.raw());
    }

    // What loadConfig makes of a stored text, and that reading never writes.
    void loadingOverlaysTheStoredRecord_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("patch"); // over the defaults
        QTest::newRow("only theme") << R"({"theme":"dark"})"
                                    << R"({"theme":"dark"})";
        // An empty list is a valid value, so the default instance i1 must not come back.
        QTest::newRow("empty instances stay empty") << R"({"instances":[]})"
                                                    << R"({"instances":[]})";
        // A stored member replaces the default one whole; the default paramOn, intervalMs and so
        // on are not filled in below the top level.
        QTest::newRow("scanConfig without paramOn stays without it")
            << R"({"scanConfig":{"mode":"hk","holdSec":1}})"
            << R"({"scanConfig":{"mode":"hk","holdSec":1}})";
        // theme moves to its default place, while zz and aa keep their stored order behind the
        // known members instead of being sorted.
        QTest::newRow("unknown members after the known ones")
            << R"({"zz":1,"theme":"dark","aa":[true]})"
            << R"({"theme":"dark","zz":1,"aa":[true]})";
        // null is the exception among wrong types: it stays in the loaded record, where a string
        // in pinnedTop would give way to the default.
        QTest::newRow("null view settings kept for the state to fall back")
            << R"({"pinnedTop":null,"hotkeyView":null})"
            << R"({"pinnedTop":null,"hotkeyView":null})";
        // The closing brace is missing, so the whole text is given up, its readable theme
        // included.
        QTest::newRow("not JSON") << R"({"theme":"dark")"
                                  << "{}";
        QTest::newRow("JSON but not an object") << R"(["theme","dark"])"
                                                << "{}";
        // Only the member of the wrong type falls back to its default; theme beside it is still
        // taken.
        QTest::newRow("instances not a list") << R"({"instances":{"id":"i1"},"theme":"dark"})"
                                              << R"({"theme":"dark"})";
        QTest::newRow("modelProfiles not an object")
            << R"({"modelProfiles":[{"a":1}],"accent":"#000000"})"
            << R"({"accent":"#000000"})";
        QTest::newRow("wrong scalar types")
            << R"({"theme":5,"showBindings":"yes","pinnedTop":"no","comboView":1,"scanConfig":[]})"
            << "{}";
    }
    void loadingOverlaysTheStoredRecord() {
        QFETCH(QString, stored);
        QFETCH(QString, patch);
        TempStore store;
        QVERIFY(store.kv);
        store.setRaw(stored);
        QCOMPARE(dumpQt(store.config.loadConfig()), defaultsWith(patch));
        // The text must be the same to the last character, so even an unreadable record is not
        // replaced by merely loading it.
        QCOMPARE(store.raw(), std::optional<QString>(stored)); // nothing written
        // The typed view of whatever was loaded is sound.
        const ControllerConfig typed = ControllerConfig::fromJson(store.config.loadConfig());
        // Can ask for true in every row because no row stores a real false: null and "no" both
        // have to end at the default.
        QVERIFY(typed.pinnedTop);
        QVERIFY(typed.hotkeyView == "grid" || typed.hotkeyView == "list");
    }

    // Every write reads the stored record afresh and stores the whole of it, compact.
    void writesReadTheStoredRecordAfresh_data() {
        // In the patch column an empty text has a meaning of its own: the result is the argument
        // alone, with no defaults around it.
        QTest::addColumn<QString>("stored"); // empty: nothing stored
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("modelId");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("patch"); // the stored result over the defaults
        QTest::newRow("merge on a first start") << ""
                                                << "merge"
                                                << ""
                                                << R"({"theme":"dark"})"
                                                << R"({"theme":"dark"})";
        QTest::newRow("merge over a partial record writes the full record")
            << R"({"theme":"dark"})"
            << "merge"
            << ""
            << R"({"language":"English"})"
            << R"({"theme":"dark","language":"English"})";
        // The damaged text reads as the defaults, and the merge is laid over those, so the write
        // repairs the record.
        QTest::newRow("merge replaces an unparsable record") << R"({"theme":)"
                                                             << "merge"
                                                             << ""
                                                             << R"({"showBindings":false})"
                                                             << R"({"showBindings":false})";
        // Merging works on top-level members only: the new scanConfig holds just mode, and the
        // stored paramOn is gone.
        QTest::newRow("merge replaces a field whole")
            << R"({"scanConfig":{"mode":"hk","paramOn":{"EyeOpenLeft":true}}})"
            << "merge"
            << ""
            << R"({"scanConfig":{"mode":"model"}})"
            << R"({"scanConfig":{"mode":"model"}})";
        QTest::newRow("merge of instances keeps unknown members")
            << R"({"later":{"x":1}})"
            << "merge"
            << ""
            << R"({"instances":[{"id":"i1","port":8001,"label":"L","authToken":"tok"}]})"
            << R"({"instances":[{"id":"i1","port":8001,"label":"L","authToken":"tok"}],"later":{"x":1}})";
        QTest::newRow("put a new profile")
            << R"({"modelProfiles":{"a":{"pinned":["x"]}}})"
            << "put"
            << "b"
            << R"({"pinned":[]})"
            << R"({"modelProfiles":{"a":{"pinned":["x"]},"b":{"pinned":[]}}})";
        // The changed profile must stay ahead of b; removing and appending it would give b, a and
        // fail the text comparison.
        QTest::newRow("put replaces a profile in its place")
            << R"({"modelProfiles":{"a":{"v":1},"b":{"v":2}},"zz":0})"
            << "put"
            << "a"
            << R"({"v":3})"
            << R"({"modelProfiles":{"a":{"v":3},"b":{"v":2}},"zz":0})";
        // A modelProfiles that is not an object counts as empty, so the put succeeds and the text
        // "none" is dropped.
        QTest::newRow("put over a wrongly typed modelProfiles")
            << R"({"modelProfiles":"none"})"
            << "put"
            << "m"
            << R"({"v":1})"
            << R"({"modelProfiles":{"m":{"v":1}}})";
        // Unlike a merge, a save takes nothing from the store or the defaults: zz disappears and
        // the record is just {"theme":"light"}.
        QTest::newRow("save writes exactly what it is given") << R"({"theme":"dark","zz":1})"
                                                              << "save"
                                                              << ""
                                                              << R"({"theme":"light"})"
                                                              << "";
    }
    void writesReadTheStoredRecordAfresh() {
        QFETCH(QString, stored);
        QFETCH(QString, operation);
        QFETCH(QString, modelId);
        QFETCH(QString, argument);
        QFETCH(QString, patch);
        TempStore store;
        QVERIFY(store.kv);
        // Storing an empty text would still make a row, which is a different case from a first
        // start with no row.
        if (!stored.isEmpty())
            store.setRaw(stored);
        bool ok = false;
        if (operation == "merge")
            ok = store.config.mergeConfig(parsed(argument));
        else if (operation == "put")
            ok = store.config.putModelProfile(modelId, parsed(argument));
        else
            ok = store.config.saveConfig(parsed(argument));
        QVERIFY(ok);
        const QString expected = patch.isEmpty() ? dumpQt(parsed(argument)) : defaultsWith(patch);
        QCOMPARE(store.raw(), std::optional<QString>(expected));
    }

    // Alternates profile puts and merges on one store. A write made from an outdated copy would
    // drop something stored before it, for example profile m or the dark theme.
    void writesKeepWhatAnotherWriteStored() {
        TempStore store;
        QVERIFY(store.kv);
        QVERIFY(store.config.putModelProfile("m", parsed(R"({"pinned":["h"]})")));
        QVERIFY(store.config.mergeConfig(parsed(R"({"theme":"dark"})")));
        QVERIFY(store.config.mergeConfig(parsed(R"({"language":"日本語"})")));
        QVERIFY(store.config.putModelProfile("n", parsed(R"({"pinned":[]})")));
        QCOMPARE(
            store.raw(),
            std::optional<QString>(defaultsWith(
                R"({"theme":"dark","language":"日本語","modelProfiles":{"m":{"pinned":["h"]},"n":{"pinned":[]}}})")));
        QVERIFY(!store.config.mergeConfig(parsed("[1]"))); // a partial must be an object
        // A whole record must be an object too: null is turned down with false.
        QVERIFY(!store.config.saveConfig(parsed("null")));
    }

    // A record written by a newer version: every member it has, known or not, at any depth,
    // survives loading, typed round trips and writes, and unknown top-level members keep their
    // order.
    void newerRecordSurvivesWritesUnchanged() {
        QFile file(kumopad::testing::fixturesDir() + "/state/newer-config.json");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const Json original = *parseJson(file.readAll());
        TempStore store;
        QVERIFY(store.kv);
        store.setRaw(dumpQt(original));

        const Json loaded = store.config.loadConfig();
        // The two names are the members of the fixture that the defaults lack; they must come
        // last, in the order the fixture has them.
        QStringList expectedKeys = keysOf(ConfigStore::defaults());
        expectedKeys << "futureBanner"
                     << "zzLast";
        QCOMPARE(keysOf(loaded), expectedKeys);
        // Compares each member as text, so unknown members deep inside it and their order are
        // covered, which the list of top-level names above cannot show.
        for (auto it = original.begin(); it != original.end(); ++it)
            QCOMPARE(dumpQt(loaded[it.key()]), dumpQt(it.value()));
        // The typed form has to carry along what it does not know, or a save through it would lose
        // those members.
        QCOMPARE(dumpQt(ControllerConfig::fromJson(loaded).toJson()), dumpQt(loaded));

        // The state saves a profile through its typed form, and a setting through a merge.
        const auto profile = store.config.getModelProfile("model-a");
        QVERIFY(profile);
        QVERIFY(store.config.putModelProfile("model-a", ModelProfile::fromJson(*profile).toJson()));
        QVERIFY(store.config.mergeConfig(parsed(R"({"theme":"light"})")));
        // Starts from the loaded record, not the fixture, because a merge writes the full record
        // with any defaults the fixture lacks. Setting theme on an existing member leaves its
        // place unchanged.
        Json expected = loaded;
        expected["theme"] = "light";
        QCOMPARE(store.raw(), std::optional<QString>(dumpQt(expected)));
    }

    // A profile written by a newer version has members this one does not know; the state saves
    // the profile from what it knows, and those members are kept, pictures in them too, in
    // either layout and whether the store reads its rows afresh or from what it kept.
    void newerProfileMembersSurviveStateSaves_data() {
        QTest::addColumn<bool>("inRows");
        QTest::addColumn<bool>("freshReads"); // a new ConfigStore for every save
        QTest::newRow("whole record") << false << false;
        QTest::newRow("rows, kept copy") << true << false;
        QTest::newRow("rows, read afresh") << true << true;
    }
    void newerProfileMembersSurviveStateSaves() {
        QFETCH(bool, inRows);
        QFETCH(bool, freshReads);
        const std::string wallpaper = "img:" + std::string(800, 'w');
        // zzMark is null on purpose: a member that is present with null must be kept and not be
        // taken for a missing one.
        const Json unknown = {{"deckLayout", {{"columns", 4}, {"pages", {1, 2}}}},
                              {"wallpaper", {{"src", wallpaper}, {"fit", "cover"}}},
                              {"zzMark", nullptr}};
        // Starts from the typed profile's own output, so the known members are already all there
        // and a typed save can differ only in pinned and in the unknown members.
        Json profile = ModelProfile{}.toJson();
        profile["pinned"] = Json::array({"a"});
        for (auto it = unknown.begin(); it != unknown.end(); ++it)
            profile[it.key()] = it.value();
        Json record = ConfigStore::defaults();
        record["modelProfiles"] = {{"m", profile}};

        TempStore store;
        QVERIFY(store.kv);
        // saveConfig spreads the record over rows, while setRaw puts it into one row as a whole.
        // In that second case the first save below moves the profiles into rows, so the second
        // save already works on the new layout.
        if (inRows)
            QVERIFY(store.config.saveConfig(record));
        else
            store.setRaw(dumpQt(record));

        // What the state saves: the typed profile, with nothing of the unknown members.
        for (const char *pin : {"b", "c"}) {
            // Two rounds are needed: the second shows that members put back by the first save are
            // themselves stored and found again. Clearing extra leaves the store as their only
            // source. The pins grow from a to a, b and then a, b, c, which shows that each round
            // reads the result of the one before.
            ConfigStore fresh(*store.kv);
            ConfigStore &config = freshReads ? fresh : store.config;
            ModelProfile typed = ModelProfile::fromJson(*config.getModelProfile("m"));
            typed.extra = Json::object();
            typed.pinned << QString::fromLatin1(pin);
            QVERIFY(config.putModelProfile("m", typed));
        }

        Json expected = profile;
        expected["pinned"] = Json::array({"a", "b", "c"});
        // A new ConfigStore shows what is really stored; the next line asks the long-lived one. In
        // the "read afresh" row the saves went through other ConfigStore objects, so store.config
        // must notice writes it did not make itself.
        QCOMPARE(dumpQt(*ConfigStore(*store.kv).getModelProfile("m")), dumpQt(expected));
        QCOMPARE(dumpQt(store.config.loadConfig()["modelProfiles"]["m"]), dumpQt(expected));

        // A value the profile carries itself wins over the stored one.
        ModelProfile own = ModelProfile::fromJson(expected);
        // extra now holds zzMark alone, so one save shows both rules: 7 replaces the stored null,
        // while wallpaper and deckLayout, which the profile lacks, are taken from the store.
        own.extra = Json{{"zzMark", 7}};
        QVERIFY(store.config.putModelProfile("m", own));
        const Json got = *ConfigStore(*store.kv).getModelProfile("m");
        QCOMPARE(dumpQt(got["zzMark"]), QStringLiteral("7"));
        QCOMPARE(dumpQt(got["wallpaper"]), dumpQt(unknown["wallpaper"]));
        QCOMPARE(dumpQt(got["deckLayout"]), dumpQt(unknown["deckLayout"]));
    }

    // A refused write changes nothing and is not remembered: the next write stores the whole
    // record as it reads it then.
    void refusedWriteIsIgnoredAndTheNextWriteStoresEverything() {
        TempStore store;
        QVERIFY(store.kv);
        store.setRaw(R"({"zz":1,"modelProfiles":{"a":{"v":1}}})");
        const auto before = store.raw();
        // Half a million characters need more pages than the small database has, so the write
        // cannot fit into free space once growth is blocked.
        const Json big = Json{{"pad", std::string(500'000, 'p')}};

        kumopad::testing::setGrowthBlocked(*store.kv, true);
        // One expected warning for each of the two refused writes. They must be announced before
        // the writes, and Qt Test fails the test if one of them does not come.
        for (int i = 0; i < 2; ++i)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^writing .* refused"));
        QVERIFY(!store.config.putModelProfile("b", big));
        QVERIFY(!store.config.mergeConfig(Json{{"accent", std::string(500'000, 'a')}}));
        // The old text is still there as planted, with zz first and no defaults added, so neither
        // write left a part behind.
        QCOMPARE(store.raw(), before);
        QVERIFY(!store.config.getModelProfile("b"));

        kumopad::testing::setGrowthBlocked(*store.kv, false);
        QVERIFY(store.config.putModelProfile("b", big));
        // The accent here is the default one: the refused merge must not slip in with the next
        // write that succeeds.
        QCOMPARE(
            store.raw(),
            std::optional<QString>(defaultsWith(
                QString(R"({"modelProfiles":{"a":{"v":1},"b":%1},"zz":1})").arg(dumpQt(big)))));
    }

    void removingAModelProfile_data() {
        // A QString column cannot hold "no id", so this flag tells a missing id (nullopt) from an
        // empty one.
        QTest::addColumn<bool>("hasId");
        QTest::addColumn<QString>("modelId");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("profilesAfter");
        QTest::addColumn<QStringList>("avatarsAfter");
        QTest::newRow("existing profile and avatar")
            << true << "a" << true << R"({"b":{}})" << QStringList{"vts-avatar:b", "vts-avatar:c"};
        // c has an avatar but no profile: the avatar goes, and the record keeps its partial text
        // because nothing in it changed.
        QTest::newRow("no profile: no write, avatar still removed")
            << true << "c" << false << R"({"a":{},"b":{}})"
            << QStringList{"vts-avatar:a", "vts-avatar:b"};
        QTest::newRow("no model id") << false << "" << false << R"({"a":{},"b":{}})"
                                     << QStringList{"vts-avatar:a", "vts-avatar:b", "vts-avatar:c"};
        // An empty id is treated like a missing one and must not match the avatars by their bare
        // prefix.
        QTest::newRow("empty model id")
            << true << "" << false << R"({"a":{},"b":{}})"
            << QStringList{"vts-avatar:a", "vts-avatar:b", "vts-avatar:c"};
    }
    void removingAModelProfile() {
        QFETCH(bool, hasId);
        QFETCH(QString, modelId);
        QFETCH(bool, written);
        QFETCH(QString, profilesAfter);
        QFETCH(QStringList, avatarsAfter);
        TempStore store;
        QVERIFY(store.kv);
        // A partial record: any write would store the full one, so "no write" is visible.
        const QString stored = R"({"modelProfiles":{"a":{},"b":{}}})";
        store.setRaw(stored);
        for (const char *id : {"a", "b", "c"})
            QVERIFY(store.config.putAvatar(id, Json{{"scale", 2}}));

        store.config.removeModelProfile(hasId ? std::optional<QString>(modelId) : std::nullopt);

        // A write shows as the full record with the defaults filled in, no write as the short text
        // planted above.
        if (written)
            QCOMPARE(store.raw(), std::optional<QString>(defaultsWith(
                                      QString(R"({"modelProfiles":%1})").arg(profilesAfter))));
        else
            QCOMPARE(store.raw(), std::optional<QString>(stored));
        QCOMPARE(dumpQt(store.config.loadConfig()["modelProfiles"]), dumpQt(parsed(profilesAfter)));
        QCOMPARE(store.config.avatarKeys(), avatarsAfter);
    }

    void avatarRecords() {
        TempStore store;
        QVERIFY(store.kv);
        // An avatar that was never stored reads as an empty object, so callers get an object in
        // either case.
        QCOMPARE(dumpQt(store.config.getAvatar("m")), QString("{}"));
        const Json record =
            parsed(R"({"src":"data:image/png;base64,AA==","scale":2,"x":3,"y":-1})");
        QVERIFY(store.config.putAvatar("m", record));
        QCOMPARE(store.kv->get("vts-avatar:m"), std::optional<QString>(dumpQt(record)));
        QCOMPARE(dumpQt(store.config.getAvatar("m")), dumpQt(record));

        QVERIFY(store.kv->put("vts-avatar:broken", "{not json"));
        // Shares the start of the avatar keys but not the colon, so it must not appear in
        // avatarKeys().
        QVERIFY(store.kv->put("vts-avatar-other", "{}"));
        QCOMPARE(dumpQt(store.config.getAvatar("broken")), QString("{}"));
        // The broken record reads as empty but its key is still listed. The keys come sorted:
        // broken is ahead of m although it was stored later.
        QCOMPARE(store.config.avatarKeys(), QStringList({"vts-avatar:broken", "vts-avatar:m"}));
        QVERIFY(store.config.removeAvatar("m"));
        QCOMPARE(dumpQt(store.config.getAvatar("m")), QString("{}"));
    }

    void savedAccentsRead_data() {
        QTest::addColumn<QString>("stored"); // empty: nothing stored
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("nothing stored") << "" << QStringList{};
        QTest::newRow("a list") << R"(["#111111","#222222"])" << QStringList{"#111111", "#222222"};
        QTest::newRow("not JSON") << "[#111111" << QStringList{};
        QTest::newRow("not a list") << R"({"0":"#111111"})" << QStringList{};
        // One bad entry does not cost the whole list: 5 and null are left out and the colour
        // before them stays.
        QTest::newRow("non-strings skipped") << R"(["#111111",5,null])" << QStringList{"#111111"};
    }
    void savedAccentsRead() {
        QFETCH(QString, stored);
        QFETCH(QStringList, expected);
        TempStore store;
        QVERIFY(store.kv);
        if (!stored.isEmpty())
            QVERIFY(store.kv->put(ConfigStore::accentsKey, stored));
        QCOMPARE(store.config.loadSavedAccents(), expected);
    }

    void savedAccentsWrittenAsCompactList() {
        TempStore store;
        QVERIFY(store.kv);
        QVERIFY(store.config.saveSavedAccents({"#aa0000", "#00bb00"}));
        QCOMPARE(store.kv->get(ConfigStore::accentsKey),
                 std::optional<QString>("[\"#aa0000\",\"#00bb00\"]"));
        QCOMPARE(store.config.loadSavedAccents(), QStringList({"#aa0000", "#00bb00"}));
    }

    void pickedAccentGoesFirst_data() {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("into an empty list") << QStringList{} << "#1" << QStringList{"#1"};
        // The colour is moved, not added again, and the others keep their order.
        QTest::newRow("a known colour moves to the front")
            << QStringList{"#1", "#2", "#3"} << "#3" << QStringList{"#3", "#1", "#2"};
        // The list is full with #0 to #9; picking #new pushes out the last one, leaving #new and
        // #0 to #8, again ten.
        QStringList ten;
        for (int i = 0; i < 10; ++i)
            ten << QString("#%1").arg(i);
        QTest::newRow("at most ten") << ten << "#new" << (QStringList{"#new"} + ten.mid(0, 9));
    }
    void pickedAccentGoesFirst() {
        QFETCH(QStringList, list);
        QFETCH(QString, picked);
        QFETCH(QStringList, expected);
        QCOMPARE(ConfigStore::withSavedAccent(list, picked), expected);
    }

    void nullViewSettingsFallBack() {
        // theme is null as well but stays null: the fallback covers only the three view settings.
        Json config =
            parsed(R"({"pinnedTop":null,"hotkeyView":null,"comboView":null,"theme":null})");
        ConfigStore::applyNullFallbacks(config);
        QCOMPARE(
            dumpQt(config),
            QString(R"({"pinnedTop":true,"hotkeyView":"grid","comboView":"list","theme":null})"));
        // A stored false is a choice and not a missing value, so it stays. comboView is absent
        // here and is not added, since only a null that is present gets replaced.
        Json set = parsed(R"({"pinnedTop":false,"hotkeyView":"list"})");
        ConfigStore::applyNullFallbacks(set);
        QCOMPARE(dumpQt(set), QString(R"({"pinnedTop":false,"hotkeyView":"list"})"));
    }
};

// Q_OBJECT stands in a .cpp file here, so the moc output has to be included at the end of this
// same file, after the class it describes.
KUMOPAD_TEST(ConfigStoreTest)
#include "tst_configstore.moc"
