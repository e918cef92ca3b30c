/*
 * Checks how a reported hotkey list and stored settings become a deck of entries, how categories
 * are derived, settled and saved back, and how schedule steps are split, timed and shown. Most
 * tests are table driven: Qt Test runs a method ending in _data first, then calls the method of
 * the same name once for each row, which fetches its columns by name. Steps and settings are
 * written as JSON text and often compared as dumped text, so the order of members counts as well
 * as their values. The tests share no state; the last one opens a store of its own and sends
 * profiles built from model files through it.
 */
#include "storage/profile.h"

#include "storefixture.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace kumopad;

namespace {

// Turns a JSON array into steps, one per element and in the same order. The text has to be valid
// JSON, because the parse result is dereferenced without a check.
QList<ScheduleStep> stepsFrom(const QString &text) {
    QList<ScheduleStep> out;
    // The parsed list gets a name before the loop. Ranging directly over the dereferenced
    // temporary could leave the loop reading a list whose owner is already destroyed.
    const Json list = *parseJson(text);
    for (const Json &e : list)
        out.push_back(ScheduleStep::fromJson(e));
    return out;
}

// The reverse of stepsFrom: steps are compared through their serialised form, so a member that is
// absent differs from one that is present with a default value. An empty list gives an empty
// array, not null.
QString stepsText(const QList<ScheduleStep> &steps) {
    Json out = Json::array();
    for (const ScheduleStep &s : steps)
        out.push_back(s.toJson());
    return dumpQt(out);
}

// Builds a hotkey as if it had been reported. The file name follows from the id, so "h3" gets
// "h3.exp3.json", which the merge test relies on. The keys must be valid JSON text; the default is
// a list without keys.
VtsHotkey hotkey(const char *id, const QString &name, const char *keys = "[]") {
    VtsHotkey h;
    h.hotkeyID = id;
    h.name = name;
    h.type = "ToggleExpression";
    h.file = QString(id) + ".exp3.json";
    h.keyCombination = *parseJson(std::string(keys));
    return h;
}

} // namespace

// A failed QVERIFY or QCOMPARE returns from the method it stands in, so the size checks below also
// guard the indexing that follows them.
class ProfileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A separate "has" column keeps "no prefix" apart from an empty one: rows without a prefix
    // expect an absent optional, never an empty string.
    void bracketPrefix_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("has");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("spaces around and inside") << "  【 Face 】smile" << true << "Face";
        QTest::newRow("square brackets") << "[Outfit]x" << true << "Outfit";
        // Either opening bracket may be closed by either closing one; the two need not be of the
        // same kind.
        QTest::newRow("mixed pair 【]") << "【Hair]long" << true << "Hair";
        QTest::newRow("mixed pair [】") << "[Hair】long" << true << "Hair";
        // U+3000 counts as white space both before the bracket and inside it, so only the two
        // characters of the word remain.
        QTest::newRow("ideographic spaces") << "\u3000【\u3000表情\u3000】笑" << true << "表情";
        QTest::newRow("first closing bracket ends it") << "[a]b]" << true << "a";
        // Brackets do not nest. The prefix runs from after the first opening bracket to the first
        // closing one, so "[[a]]" gives "[a" and the last bracket belongs to the rest of the name.
        QTest::newRow("inner opening bracket is text") << "[[a]]" << true << "[a";
        QTest::newRow("no bracket") << "smile" << false << "";
        QTest::newRow("empty pair") << "【】smile" << false << "";
        // Trimming comes before the test for emptiness, so a pair holding only a space counts as
        // having no prefix, like the empty pair.
        QTest::newRow("only white space inside") << "【 】smile" << false << "";
        QTest::newRow("not at the start") << "x【Face】" << false << "";
        QTest::newRow("never closed") << "【Face smile" << false << "";
        QTest::newRow("empty name") << "" << false << "";
    }
    void bracketPrefix() {
        QFETCH(QString, name);
        QFETCH(bool, has);
        QFETCH(QString, prefix);
        // The namespace is spelled out because this test method has the same name as the function
        // and would hide it. The same holds for the other qualified calls in tests named after
        // their function.
        QCOMPARE(kumopad::bracketPrefix(name), has ? std::optional<QString>(prefix) : std::nullopt);
    }

    // Five names yield three categories: "plain" adds none, the second "[B]" repeats one already
    // listed, and "【 C 】" is trimmed to C. The order is that of the hotkeys, not the alphabet,
    // hence B, A, C.
    void prefixCategoriesInOrderOfFirstAppearance() {
        const QList<Category> cats =
            prefixCategories({hotkey("1", "[B]one"), hotkey("2", "plain"), hotkey("3", "【A】x"),
                              hotkey("4", "[B]two"), hotkey("5", "【 C 】")});
        QStringList ids, names;
        for (const Category &c : cats) {
            ids << c.id;
            names << c.name;
            QVERIFY(!c.color);
        }
        QCOMPARE(ids, QStringList({"B", "A", "C"}));
        // A category made from a prefix uses the same text as its id and its name.
        QCOMPARE(names, ids);
    }

    void keyText_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "[]"
                               << "\u2014";
        // JSON null is accepted like an empty list, and both show a dash instead of an empty text.
        QTest::newRow("missing") << "null"
                                 << "\u2014";
        QTest::newRow("two keys") << R"([{"keyString":"LeftControl"},{"keyString":"N1"}])"
                                  << "LeftControl + N1";
        // The choice is made key by key: the first has an empty keyString and falls back to its
        // keyID F5, while the second keeps keyString "A" although it also has a keyID.
        QTest::newRow("keyID where keyString is empty")
            << R"([{"keyString":"","keyID":"F5"},{"keyString":"A","keyID":"65"}])"
            << "F5 + A";
        // A keyID stored as a number is shown as its digits and not dropped for being no string.
        QTest::newRow("numeric keyID") << R"([{"keyID":17}])"
                                       << "17";
    }
    void keyText() {
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QCOMPARE(hotkeyKeyText(*parseJson(keys)), text);
    }

    // The deck takes its members and order from the reported list alone; the stored settings and
    // the pinned list only fill in entries that are there.
    void mergeHotkeysFollowsTheReportedOrder() {
        const QList<VtsHotkey> reported = {
            hotkey("h3", "[Pose]sit"),
            hotkey("h1", "【Face】smile", R"([{"keyString":"N1"}])"),
            hotkey("h2", "Wave"),
        };
        const Json meta = *parseJson(std::string(R"({
            "h1": {"enabled": true, "locked": true, "pinned": true, "cooldown": 2.5,
                   "autorevert": 4, "conditions": [{"hotkeyId": "c1", "kind": "combo", "state": "off"}],
                   "icon": "star", "cat": "Mine", "pressCount": 3},
            "h2": {"enabled": "yes", "cooldown": 1},
            "gone": {"enabled": true}
        })"));
        // "gone" has stored settings and is pinned but was not reported, so it must not appear.
        // The deck stays at three entries.
        const QList<HotkeyEntry> deck = mergeHotkeys(reported, meta, {"h2", "gone"});

        QCOMPARE(deck.size(), 3);
        QCOMPARE(deck[0].id, QString("h3"));
        QCOMPARE(deck[1].id, QString("h1"));
        QCOMPARE(deck[2].id, QString("h2"));

        // No stored settings: everything off, the category from the name.
        const HotkeyEntry &h3 = deck[0];
        QCOMPARE(h3.name, QString("[Pose]sit"));
        QCOMPARE(h3.type, QString("ToggleExpression"));
        QCOMPARE(h3.file, QString("h3.exp3.json"));
        QCOMPARE(h3.key, QString("\u2014"));
        QVERIFY(!h3.enabled && !h3.locked && !h3.pinned);
        QCOMPARE(h3.cooldown, 0.0);
        QVERIFY(h3.conditions.isEmpty() && !h3.icon && !h3.cooldownUntil);
        QCOMPARE(h3.cat, std::optional<QString>("Pose"));

        // Stored settings win; the pinned list, not the meta flag, decides pinning.
        const HotkeyEntry &h1 = deck[1];
        QCOMPARE(h1.key, QString("N1"));
        QVERIFY(h1.enabled && h1.locked && !h1.pinned);
        QCOMPARE(h1.cooldown, 2.5);
        QCOMPARE(h1.autorevert, 4.0);
        QCOMPARE(h1.conditions, QList<Condition>({Condition{"c1", "combo", "off"}}));
        QCOMPARE(h1.icon, std::optional<QString>("star"));
        QCOMPARE(h1.cat, std::optional<QString>("Mine"));

        const HotkeyEntry &h2 = deck[2];
        // The stored "yes" is not a boolean and reads as off, without spoiling the cooldown beside
        // it. The entry is pinned through the list alone, as its settings have no such member.
        QVERIFY(!h2.enabled && h2.pinned);
        QCOMPARE(h2.cooldown, 1.0);
        // Neither source gives a category here: none is stored and "Wave" has no bracket prefix.
        QVERIFY(!h2.cat);

        // Saving the deck writes the stored settings back, unknown members included; the
        // category stored without its source is the user's choice from now on.
        Json saved = meta["h1"];
        // The entry was merged without h1 in the pinned list, so saving writes false over the true
        // that was stored.
        saved["pinned"] = false;
        // Erasing the member and adding it again further down moves it to the end, behind
        // catSource. The comparison is of text, so its old place would make it fail.
        saved.erase("pressCount");
        saved["catSource"] = "user";
        saved["pressCount"] = 3; // unknown members follow the known ones
        QCOMPARE(dumpQt(h1.toMeta().toJson()), dumpQt(saved));
    }

    // Where a stored category came from decides whether it stands, and a save stores it back
    // in the same form, so a category given by the model file's folders survives a load
    // without the file.
    void storedCategoriesBySource_data() {
        QTest::addColumn<QString>("stored"); // the hotkey's stored meta
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cat"); // "-" for none
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("saved"); // cat and catSource of the next save

        // The sources travel through the table as plain integers, matching the int column that
        // QFETCH reads back.
        const int name = int(CatSource::Name), folder = int(CatSource::Folder),
                  user = int(CatSource::User);
        QTest::newRow("nothing stored: the name's prefix")
            << "{}"
            << "[Face] smile"
            << "Face" << name << R"({"cat":"Face","catSource":"name"})";
        // With no category and the name as source there is nothing to keep, so neither member is
        // written. A missing catSource therefore reads back as the name's.
        QTest::newRow("nothing stored, no prefix") << "{}"
                                                   << "smile"
                                                   << "-" << name << "{}";
        QTest::newRow("the name's prefix is worked out again")
            << R"({"cat":"Old","catSource":"name"})"
            << "[New] smile"
            << "New" << name << R"({"cat":"New","catSource":"name"})";
        QTest::newRow("a folder stands until the file is read")
            << R"({"cat":"Faces","catSource":"folder"})"
            << "[Face] smile"
            << "Faces" << folder << R"({"cat":"Faces","catSource":"folder"})";
        // A source without a category is a statement of its own: the hotkey has none, and the
        // "[Face]" prefix must not fill the gap. The row for the user's choice of no category
        // follows the same rule.
        QTest::newRow("in no folder of a file with folders")
            << R"({"catSource":"folder"})"
            << "[Face] smile"
            << "-" << folder << R"({"catSource":"folder"})";
        QTest::newRow("the user's choice")
            << R"({"cat":"Mine","catSource":"user"})"
            << "[Face] smile"
            << "Mine" << user << R"({"cat":"Mine","catSource":"user"})";
        QTest::newRow("the user's choice of no category")
            << R"({"catSource":"user"})"
            << "[Face] smile"
            << "-" << user << R"({"catSource":"user"})";
        // Without a stored source the category is compared with the name's prefix. "Mine" differs
        // from "Face", so it counts as the user's; in the next older row both are "Face", so the
        // name stays the source and later renames are followed.
        QTest::newRow("older profile: a category of its own")
            << R"({"cat":"Mine"})"
            << "[Face] smile"
            << "Mine" << user << R"({"cat":"Mine","catSource":"user"})";
        QTest::newRow("older profile: just the name's prefix")
            << R"({"cat":"Face"})"
            << "【Face】smile"
            << "Face" << name << R"({"cat":"Face","catSource":"name"})";
        // An unrecognised source is treated like the name's: the stored "Old" is discarded, and as
        // "plain" has no prefix, no category is left to save.
        QTest::newRow("an unknown source reads as worked out")
            << R"({"cat":"Old","catSource":"later"})"
            << "plain"
            << "-" << name << "{}";
    }
    void storedCategoriesBySource() {
        QFETCH(QString, stored);
        QFETCH(QString, name);
        QFETCH(QString, cat);
        QFETCH(int, source);
        QFETCH(QString, saved);

        const Json meta{{"h1", *parseJson(stored.toStdString())}};
        const QList<HotkeyEntry> deck = mergeHotkeys({hotkey("h1", name)}, meta, {});
        QCOMPARE(deck.size(), 1);
        QCOMPARE(deck[0].cat, cat == "-" ? std::nullopt : std::optional<QString>(cat));
        QCOMPARE(int(deck[0].catSource), source);

        Json written = deck[0].toMeta().toJson();
        // Only the two category members are picked out, in the order the expected text has them,
        // so the other settings written by the save do not affect the comparison.
        Json category = Json::object();
        for (const char *key : {"cat", "catSource"})
            if (written.contains(key))
                category[key] = written[key];
        QCOMPARE(dumpQt(category), saved);
        // Read back, the saved form gives the same deck.
        const QList<HotkeyEntry> again =
            mergeHotkeys({hotkey("h1", name)}, Json{{"h1", written}}, {});
        QCOMPARE(again[0].cat, deck[0].cat);
        QCOMPARE(again[0].catSource, deck[0].catSource);
    }

    // No hotkey is left under a category without a tab.
    void settleCategories_data() {
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<QStringList>("hotkeys"); // "cat:source" per hotkey, "-" for no cat
        QTest::addColumn<QStringList>("tabsAfter");
        QTest::addColumn<QStringList>("catsAfter");

        QTest::newRow("all filed under tabs")
            << QStringList{"A", "B"} << QStringList{"A:name", "B:folder", "-:user"}
            << QStringList{"A", "B"} << QStringList{"A", "B", "-"};
        // C is wanted by two hotkeys but gets one tab, placed where the first of them stands.
        // Starting from A, the first hotkey adds C, the second finds A, the third adds B and the
        // fourth finds C, giving A, C, B.
        QTest::newRow("the user's and the folders' categories get tabs, in hotkey order")
            << QStringList{"A"} << QStringList{"C:user", "A:name", "B:folder", "C:folder"}
            << QStringList{"A", "C", "B"} << QStringList{"C", "A", "B", "C"};
        // A category from the name is the one kind that never creates a tab: without a matching
        // one the hotkey loses its category. The folder's "Faces" stands because its tab exists.
        QTest::newRow("a prefix without a tab is dropped")
            << QStringList{"Faces"} << QStringList{"Face:name", "Faces:folder"}
            << QStringList{"Faces"} << QStringList{"-", "Faces"};
        QTest::newRow("no tabs at all") << QStringList{} << QStringList{"X:name", "Y:user"}
                                        << QStringList{"Y"} << QStringList{"-", "Y"};
    }
    void settleCategories() {
        QFETCH(QStringList, tabs);
        QFETCH(QStringList, hotkeys);
        QFETCH(QStringList, tabsAfter);
        QFETCH(QStringList, catsAfter);

        QList<Category> categories;
        for (const QString &t : tabs)
            categories.push_back(Category{t, t, std::nullopt});
        QList<HotkeyEntry> deck;
        for (const QString &h : hotkeys) {
            HotkeyEntry e;
            // Each entry is split at the colon, so "B:folder" gives category B from a folder. A
            // dash leaves the category unset, which differs from a category named "-".
            const QString cat = h.section(':', 0, 0), source = h.section(':', 1);
            if (cat != "-")
                e.cat = cat;
            e.catSource = source == "user"     ? CatSource::User
                          : source == "folder" ? CatSource::Folder
                                               : CatSource::Name;
            deck.push_back(e);
        }
        // A category coming back takes the name and colour it had.
        const QList<Category> known = {Category{"B", "B", QStringLiteral("#00ff00")}};
        // Both the tabs and the deck are changed in place; the known categories only supply
        // details for tabs that have to be created.
        kumopad::settleCategories(categories, deck, known);

        QStringList ids, cats;
        for (const Category &c : categories) {
            ids << c.id;
            // The colour is checked only when B was not among the starting tabs. Those were made
            // without a colour, and an existing tab is not expected to take one from the known
            // list.
            if (c.id == "B" && !tabs.contains("B"))
                QCOMPARE(c.color, std::optional<QString>("#00ff00"));
        }
        for (const HotkeyEntry &e : deck)
            cats << e.cat.value_or("-");
        QCOMPARE(ids, tabsAfter);
        QCOMPARE(cats, catsAfter);
    }

    // A null value in place of the settings object must act like an empty one. A pinned id without
    // a reported hotkey again creates no entry.
    void mergeHotkeysWithoutStoredSettings() {
        const QList<HotkeyEntry> deck =
            mergeHotkeys({hotkey("a", "x")}, Json(nullptr), QStringList());
        QCOMPARE(deck.size(), 1);
        QVERIFY(!deck[0].enabled && !deck[0].pinned && !deck[0].cat);
        QVERIFY(mergeHotkeys({}, Json::object(), {"a"}).isEmpty());
    }

    void normalizeSteps_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // The delay and its unit move to a new gap in front of the step, whose own delay becomes 0
        // and whose unit disappears. Waiting 3 minutes and then switching h on is thus the same
        // schedule in two steps.
        QTest::newRow("delayed hotkey step becomes gap then step")
            << R"([{"action":"hotkey","target":"h","mode":"set on","delay":3,"unit":"m"}])"
            << R"([{"action":"gap","target":"","mode":"toggle","delay":3,"unit":"m"},)"
               R"({"action":"hotkey","target":"h","mode":"set on","delay":0}])";
        QTest::newRow("no unit means seconds and stays absent")
            << R"([{"action":"combo","target":"c","mode":"toggle","delay":2.5}])"
            << R"([{"action":"gap","target":"","mode":"toggle","delay":2.5},)"
               R"({"action":"combo","target":"c","mode":"toggle","delay":0}])";
        // A unit beside a delay of 0 is left alone; it is removed only when a delay is moved out
        // of the step.
        QTest::newRow("gaps and undelayed steps are kept as they are")
            << R"([{"action":"gap","target":"","mode":"toggle","delay":5,"unit":"h"},)"
               R"({"action":"schedule","target":"s","mode":"toggle","delay":0,"unit":"m"}])"
            << R"([{"action":"gap","target":"","mode":"toggle","delay":5,"unit":"h"},)"
               R"({"action":"schedule","target":"s","mode":"toggle","delay":0,"unit":"m"}])";
        QTest::newRow("unknown members stay on the step")
            << R"([{"action":"hotkey","target":"h","mode":"toggle","delay":1,"note":"n"}])"
            << R"([{"action":"gap","target":"","mode":"toggle","delay":1},)"
               R"({"action":"hotkey","target":"h","mode":"toggle","delay":0,"note":"n"}])";
        // Three steps become four, as only b has a delay to move. The expected text also shows the
        // defaults that serialising fills in: mode "toggle" where none was given and an empty
        // target for the gap.
        QTest::newRow("mixed list keeps its order")
            << R"([{"action":"hotkey","target":"a","delay":0},{"action":"hotkey","target":"b","delay":10,"unit":"s"},)"
               R"({"action":"gap","delay":1}])"
            << R"([{"action":"hotkey","target":"a","mode":"toggle","delay":0},)"
               R"({"action":"gap","target":"","mode":"toggle","delay":10,"unit":"s"},)"
               R"({"action":"hotkey","target":"b","mode":"toggle","delay":0},)"
               R"({"action":"gap","target":"","mode":"toggle","delay":1}])";
        QTest::newRow("empty") << "[]"
                               << "[]";
    }
    void normalizeSteps() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const QList<ScheduleStep> steps = stepsFrom(input);
        const QList<ScheduleStep> normal = kumopad::normalizeSteps(steps);
        QCOMPARE(stepsText(normal), dumpQt(*parseJson(expected)));
        // Splitting must not change how long the schedule takes: the first row lasts 180 seconds
        // before and after.
        QCOMPARE(stepsTotalSeconds(normal), stepsTotalSeconds(steps));
        QCOMPARE(stepsText(kumopad::normalizeSteps(normal)), stepsText(normal)); // settled
    }

    void stepSeconds_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<double>("seconds");
        QTest::newRow("hours") << R"({"delay":3,"unit":"h"})" << 10800.0;
        QTest::newRow("minutes") << R"({"delay":1.5,"unit":"m"})" << 90.0;
        QTest::newRow("seconds") << R"({"delay":2.5,"unit":"s"})" << 2.5;
        QTest::newRow("no unit") << R"({"delay":4})" << 4.0;
        // An unrecognised unit falls back to seconds, as a missing one does, so 5 with "d" is 5
        // seconds and not days.
        QTest::newRow("unknown unit counts seconds") << R"({"delay":5,"unit":"d"})" << 5.0;
        QTest::newRow("no delay") << R"({"unit":"h"})" << 0.0;
        // A negative delay counts as 0, so it cannot shorten the total of a schedule.
        QTest::newRow("negative delay") << R"({"delay":-3})" << 0.0;
    }
    void stepSeconds() {
        QFETCH(QString, step);
        QFETCH(double, seconds);
        QCOMPARE(kumopad::stepSeconds(ScheduleStep::fromJson(*parseJson(step))), seconds);
    }

    // Each step is converted by its own unit before adding: 60 + 0 + 30 + 3600 = 3690. The third
    // step has no unit and counts as seconds.
    void stepsTotalSecondsAddsEveryStep() {
        QCOMPARE(stepsTotalSeconds(stepsFrom(
                     R"([{"action":"gap","delay":1,"unit":"m"},{"action":"hotkey","delay":0},)"
                     R"({"action":"gap","delay":30},{"action":"gap","delay":1,"unit":"h"}])")),
                 3690.0);
        QCOMPARE(stepsTotalSeconds({}), 0.0);
    }

    void formatDuration_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("45") << 45.0 << "45s";
        QTest::newRow("2.5") << 2.5 << "2.5s";
        // Seconds keep their decimals; rounding to one decimal applies to minutes, as the row for
        // 100 shows: 100 / 60 = 1.67 becomes 1.7.
        QTest::newRow("0.25 in full") << 0.25 << "0.25s";
        QTest::newRow("0") << 0.0 << "0s";
        QTest::newRow("59.5") << 59.5 << "59.5s";
        QTest::newRow("60") << 60.0 << "1m";
        QTest::newRow("90") << 90.0 << "1.5m";
        QTest::newRow("100 to one decimal") << 100.0 << "1.7m";
        QTest::newRow("120") << 120.0 << "2m";
        // The unit is chosen from the unrounded value. 3599 is below an hour, so it is shown in
        // minutes, and 59.98 rounds to 60 without turning into "1h".
        QTest::newRow("rounds to a whole number") << 3599.0 << "60m";
        QTest::newRow("3600") << 3600.0 << "1h";
        QTest::newRow("5400") << 5400.0 << "1.5h";
        QTest::newRow("36000") << 36000.0 << "10h";
    }
    void formatDuration() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(kumopad::formatDuration(seconds), text);
    }

    // Real model files: their hotkeys merge into a deck in order, and a profile built from
    // them (non-Latin ids, names and folders) comes back from the store unchanged.
    void realModelHotkeysThroughTheStore() {
        const QDir dir(kumopad::testing::realFixturesDir() + "/vtube");
        QVERIFY2(dir.exists(), qPrintable(dir.path()));
        kumopad::testing::TempStore store;
        QVERIFY(store.kv);
        const QStringList files = dir.entryList({"*.vtube.json"}, QDir::Files, QDir::Name);
        // Without this check an empty folder would pass, since the loop below would never run.
        QVERIFY(!files.isEmpty());
        for (const QString &name : files) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const auto model = parseJson(f.readAll());
            QVERIFY2(model, qPrintable(name));
            QList<VtsHotkey> reported;
            for (const Json &h : model->value("Hotkeys", Json::array())) {
                VtsHotkey v;
                v.hotkeyID = toQt(h.value("HotkeyID", std::string()));
                v.name = toQt(h.value("Name", std::string()));
                v.type = toQt(h.value("Action", std::string()));
                v.file = toQt(h.value("File", std::string()));
                reported.push_back(v);
            }
            QVERIFY(!reported.isEmpty());

            ModelProfile profile;
            profile.actionOrder = QStringList(); // written profiles always carry both orders
            // Folders are collected by hotkey id first, because the reported hotkeys carry no
            // folder. Missing and empty folder names are left out, so those hotkeys keep the
            // category from their name.
            Json folders = Json::object();
            for (const Json &h : model->value("Hotkeys", Json::array()))
                if (const auto folder = stringMember(h, "Folder"); folder && !folder->empty())
                    folders[h.value("HotkeyID", std::string())] = *folder;
            const QList<HotkeyEntry> deck = mergeHotkeys(reported, Json::object(), {});
            QCOMPARE(deck.size(), reported.size());
            for (qsizetype i = 0; i < deck.size(); ++i) {
                QCOMPARE(deck[i].id, reported[i].hotkeyID);
                QCOMPARE(deck[i].cat, kumopad::bracketPrefix(reported[i].name));
                // A copy is changed, so the deck keeps the merged category that was just compared
                // with the name's prefix.
                HotkeyEntry e = deck[i];
                if (const auto folder = stringMember(folders, toStd(e.id).c_str()))
                    e.cat = toQt(*folder);
                profile.hotkeyMeta.insert(e.id, e.toMeta());
                // The order starts out absent; the first hotkey turns it into a list and the
                // others are appended, so it ends in the order of the file.
                profile.hotkeyOrder = profile.hotkeyOrder.value_or(QStringList()) << e.id;
            }
            const QString modelId = toQt(model->value("ModelID", std::string()));
            QVERIFY(store.config.putModelProfile(modelId, profile.toJson()));
            const auto stored = store.config.getModelProfile(modelId);
            QVERIFY(stored);
            // Both sides are compared as profiles and not as text, so this checks the values that
            // were read back and not the layout of the stored JSON.
            QCOMPARE(ModelProfile::fromJson(*stored), profile);
        }
    }
};

// The moc file included below defines the meta-object functions of a Q_OBJECT class declared in a
// source file, so it has to come after the whole class.
KUMOPAD_TEST(ProfileTest)
#include "tst_profile.moc"
