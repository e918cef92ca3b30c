/*
 * Sends JSON through the storage records and checks what comes back: member order, unknown
 * members, wrongly typed values and optional members. The table-driven tests name a record as
 * text, read and rewrite the row's JSON through a lookup table, then compare either the list of
 * keys or the dumped text. For the two records with many defaults, the expected value is a patch
 * laid over a default-built record, so rows spell out just the differences. The key checks rely on
 * Json iterating in the order members were written. The last test reads the typed fields directly,
 * because an unset list and an empty one can look alike once written.
 */
#include "storage/records.h"

#include "testmain.h"

#include <QTest>

#include <functional>
#include <map>

using namespace kumopad;

namespace {

using Convert = std::function<Json(const Json &)>;

// Gives each record the same call signature, so types without a common base can share one table. T
// needs a static fromJson and a toJson that can be called on the temporary it returns.
template <typename T> Convert via() {
    return [](const Json &j) { return T::fromJson(j).toJson(); };
}

// fromJson followed by toJson, for each record by name.
Json roundTrip(const QString &kind, const Json &j) {
    // Built on the first call and reused for later rows. A new record needs an entry here before a
    // test row can name it.
    static const std::map<QString, Convert> table = {
        {"InstanceConfig", via<InstanceConfig>()},
        {"Condition", via<Condition>()},
        {"HotkeyMeta", via<HotkeyMeta>()},
        {"Category", via<Category>()},
        {"Combo", via<Combo>()},
        {"ScheduleStep", via<ScheduleStep>()},
        {"Schedule", via<Schedule>()},
        {"ExclusiveGroup", via<ExclusiveGroup>()},
        {"ScanConfig", via<ScanConfig>()},
        {"ModelProfile", via<ModelProfile>()},
        {"ControllerConfig", via<ControllerConfig>()},
    };
    // at() throws std::out_of_range for a kind that is not in the table, so a misspelt name in a
    // row cannot pass quietly.
    return table.at(kind)(j);
}

// Collects the top-level keys in iteration order, without sorting them; sorting would hide exactly
// what the order test looks for. Keys of nested objects are not visited.
QStringList keysOf(const Json &j) {
    QStringList out;
    for (auto it = j.begin(); it != j.end(); ++it)
        out << toQt(it.key());
    return out;
}

// Expected output of the two big records: their defaults with `patch` laid over.
Json expectedFor(const QString &kind, const Json &patch) {
    // Starts from a default-built record because its toJson supplies both the default values and
    // the member order that the result is compared against.
    Json base;
    if (kind == "ScanConfig")
        base = ScanConfig{}.toJson();
    else if (kind == "ControllerConfig")
        base = ControllerConfig{}.toJson();
    else
        return patch;
    // The overlay is one level deep. A known key keeps its place and gets the new value, and an
    // unknown key is added at the end. A nested object is replaced whole: a patch of
    // {"paramOn":{"EyeOpenLeft":true}} leaves that single entry, not the default map with one
    // change.
    for (auto it = patch.begin(); it != patch.end(); ++it)
        base[it.key()] = it.value();
    return base;
}

} // namespace

// Qt Test pairs each test slot with the slot of the same name ending in _data: the data slot fills
// the table, then the test slot runs once per row. Renaming one of a pair without the other breaks
// the link.
class RecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Members come out in the fixed order whatever order they were stored in.
    void membersAreWrittenInTheirFixedOrder_data() {
        // Row values are streamed in the order the columns are added, and QFETCH finds them by
        // column name and type, so these three lines, the rows and the fetches have to change
        // together.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("instance") << "InstanceConfig"
                                  << R"({"authToken":"t","label":"L","port":8002,"id":"i2"})"
                                  << QStringList{"id", "port", "label", "authToken"};
        // authToken is listed although the input lacks it: an instance writes its token member
        // even when there is none, as null.
        QTest::newRow("instance without token")
            << "InstanceConfig"
            << R"({"id":"i2"})" << QStringList{"id", "port", "label", "authToken"};
        QTest::newRow("condition")
            << "Condition"
            << R"({"state":"off","kind":"combo"})" << QStringList{"hotkeyId", "kind", "state"};
        QTest::newRow("hotkey meta")
            << "HotkeyMeta"
            << R"({"cat":"A","icon":"star","conditions":[],"autorevert":1,"cooldown":2,"pinned":true,"locked":true,"enabled":true})"
            << QStringList{"enabled",    "locked",     "pinned", "cooldown",
                           "autorevert", "conditions", "icon",   "cat"};
        // Shows which members are optional. The first six are written with defaults, while icon
        // and cat appear only when they were given.
        QTest::newRow("hotkey meta without icon and cat")
            << "HotkeyMeta"
            << "{}"
            << QStringList{"enabled", "locked", "pinned", "cooldown", "autorevert", "conditions"};
        QTest::newRow("category") << "Category"
                                  << R"({"color":"#010203","name":"N","id":"I"})"
                                  << QStringList{"id", "name", "color"};
        QTest::newRow("category without colour") << "Category"
                                                 << R"({"name":"N"})" << QStringList{"id", "name"};
        QTest::newRow("combo")
            << "Combo"
            << R"({"locked":true,"icon":"x","active":true,"members":[],"mode":"snapshot","name":"n","id":"c1"})"
            << QStringList{"id", "name", "mode", "members", "active", "icon", "locked"};
        // The icon of a combo has a default and is written even for empty input, but locked is
        // left out unless it was stored. Schedules differ: there the icon is left out too.
        QTest::newRow("combo without lock")
            << "Combo"
            << "{}" << QStringList{"id", "name", "mode", "members", "active", "icon"};
        QTest::newRow("step")
            << "ScheduleStep"
            << R"({"unit":"m","delay":3,"mode":"set on","target":"h","action":"hotkey"})"
            << QStringList{"action", "target", "mode", "delay", "unit"};
        QTest::newRow("step without unit")
            << "ScheduleStep"
            << "{}" << QStringList{"action", "target", "mode", "delay"};
        // locked is false here and still expected in the output, so an explicit false is kept
        // apart from a missing member.
        QTest::newRow("schedule")
            << "Schedule"
            << R"({"locked":false,"icon":"i","steps":[],"times":2,"playMode":"loop","enabled":true,"name":"n","id":"s1"})"
            << QStringList{"id", "name", "enabled", "playMode", "times", "steps", "icon", "locked"};
        QTest::newRow("schedule without icon and lock")
            << "Schedule"
            << "{}" << QStringList{"id", "name", "enabled", "playMode", "times", "steps"};
        QTest::newRow("exclusive group")
            << "ExclusiveGroup"
            << R"({"members":[],"name":"n","id":"g"})" << QStringList{"id", "name", "members"};
        // The last three members are given as empty objects. Empty still counts as present, so all
        // twenty keys are expected.
        QTest::newRow("scan config with filters")
            << "ScanConfig"
            << R"({"catFilter":{},"typeFilter":{},"paramOn":{},"mode":"hk"})"
            << QStringList{"mode",       "order",       "speedMode",  "holdSec",    "intervalMs",
                           "cycle",      "autoMotion",  "speed",      "ampl",       "jitter",
                           "autoBlink",  "blinkCount",  "blinkSpeed", "closeStay",  "closeSmile",
                           "staticStay", "staticSmile", "paramOn",    "typeFilter", "catFilter"};
        // A profile the program writes always has all nine members.
        QTest::newRow("empty profile")
            << "ModelProfile"
            << "{}" << QStringList{"categories", "hotkey_meta",      "pinned",
                                   "combos",     "exclusive_groups", "schedules",
                                   "permaLoop",  "actionOrder",      "hotkeyOrder"};
        QTest::newRow("configuration")
            << "ControllerConfig"
            << R"({"scanConfig":{},"theme":"dark"})"
            << QStringList{"theme",      "accent",    "language",  "showBindings",  "pinnedTop",
                           "hotkeyView", "comboView", "instances", "modelProfiles", "scanConfig"};
    }
    void membersAreWrittenInTheirFixedOrder() {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        QFETCH(QStringList, keys);
        // The parse result is dereferenced directly, so each row has to hold well-formed JSON;
        // wrong types belong in the rows, syntax errors do not.
        QCOMPARE(keysOf(roundTrip(kind, *parseJson(input))), keys);
    }

    // Members a newer version added survive reading and writing, after the known ones and in
    // their own order; values of known members come through unchanged.
    void unknownMembersAreKeptAfterTheKnownOnes_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // hue stands before id in the input and zeta in the middle. Both move behind icon, the
        // last known member present, with hue still ahead of zeta.
        QTest::newRow("combo")
            << "Combo"
            << R"({"hue":1,"id":"c1","name":"n","zeta":[2],"mode":"toggle","members":["a"],"active":false,"icon":"link"})"
            << R"({"id":"c1","name":"n","mode":"toggle","members":["a"],"active":false,"icon":"link","hue":1,"zeta":[2]})";
        // Unknown members are kept at each level on their own: note stays inside its step, after
        // unit, and color goes to the end of the schedule.
        QTest::newRow("schedule with steps")
            << "Schedule"
            << R"({"color":"#fff","id":"s1","name":"n","enabled":false,"playMode":"times","times":3,"steps":[{"note":"x","action":"gap","target":"","mode":"toggle","delay":2.5,"unit":"s"}]})"
            << R"({"id":"s1","name":"n","enabled":false,"playMode":"times","times":3,"steps":[{"action":"gap","target":"","mode":"toggle","delay":2.5,"unit":"s","note":"x"}],"color":"#fff"})";
        QTest::newRow("category") << "Category"
                                  << R"({"sortKey":2,"id":"F","name":"F"})"
                                  << R"({"id":"F","name":"F","sortKey":2})";
        QTest::newRow("exclusive group")
            << "ExclusiveGroup"
            << R"({"strict":true,"id":"g","name":"n","members":["a","b"]})"
            << R"({"id":"g","name":"n","members":["a","b"],"strict":true})";
        QTest::newRow("hotkey meta")
            << "HotkeyMeta"
            << R"({"pressCount":17,"enabled":true,"locked":false,"pinned":false,"cooldown":2.5,"autorevert":0,"conditions":[{"hotkeyId":"c1","kind":"combo","state":"off"}],"icon":"img:data:image/png;base64,AA=="})"
            << R"({"enabled":true,"locked":false,"pinned":false,"cooldown":2.5,"autorevert":0,"conditions":[{"hotkeyId":"c1","kind":"combo","state":"off"}],"icon":"img:data:image/png;base64,AA==","pressCount":17})";
        // Covers nesting and defaults at once. The stored hotkey entry and combo hold one unknown
        // member each, and come back with their defaults filled in and that member last. Unset
        // permaLoop is written as null, while the unset order lists are written as [].
        QTest::newRow("profile and what it holds")
            << "ModelProfile"
            << R"({"layout":4,"hotkey_meta":{"h":{"x":1}},"combos":[{"y":2}],"pinned":["h"]})"
            << R"({"categories":[],"hotkey_meta":{"h":{"enabled":false,"locked":false,"pinned":false,"cooldown":0,"autorevert":0,"conditions":[],"x":1}},"pinned":["h"],"combos":[{"id":"","name":"","mode":"toggle","members":[],"active":false,"icon":"link","y":2}],"exclusive_groups":[],"schedules":[],"permaLoop":null,"actionOrder":[],"hotkeyOrder":[],"layout":4})";
        QTest::newRow("scan config") << "ScanConfig"
                                     << R"({"pathMode":"spiral","mode":"hk"})"
                                     << R"({"mode":"hk","pathMode":"spiral"})";
        // zz stays ahead of aa, so unknown members are not sorted. The patch adds them in the same
        // order behind the defaults.
        QTest::newRow("configuration") << "ControllerConfig"
                                       << R"({"zz":1,"theme":"dark","aa":{"b":2}})"
                                       << R"({"theme":"dark","zz":1,"aa":{"b":2}})";
        // An instance is stored with exactly its four members.
        QTest::newRow("instance drops unknown members")
            << "InstanceConfig"
            << R"({"status":"connected","id":"i1","port":8001,"label":"L","authToken":"t"})"
            << R"({"id":"i1","port":8001,"label":"L","authToken":"t"})";
    }
    void unknownMembersAreKeptAfterTheKnownOnes() {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        Json want = *parseJson(expected);
        // ScanConfig gets its expected value built in code, because a patch can add or replace
        // members but cannot take paramOn away. The default record has paramOn, while one read
        // from JSON without it does not.
        if (kind == "ScanConfig") {
            // Everything not given reads as the default; paramOn stays absent.
            Json full = ScanConfig{}.toJson();
            full.erase("paramOn");
            // mode already exists and keeps its place at the front; pathMode is new and lands at
            // the end, where unknown members are expected.
            full["mode"] = "hk";
            full["pathMode"] = "spiral";
            want = full;
        } else {
            want = expectedFor(kind, want);
        }
        // Comparing dumped text makes member order count at all depths, not just the values.
        QCOMPARE(dumpQt(roundTrip(kind, *parseJson(input))), dumpQt(want));
    }

    // Nothing throws on a wrongly typed member: it reads as that field's default.
    void wrongTypesReadAsDefaults_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("instance") << "InstanceConfig"
                                  << R"({"id":7,"port":"8002","label":null,"authToken":5})"
                                  << R"({"id":"","port":0,"label":"","authToken":null})";
        // 70000 does not fit a 16-bit port, whose highest value is 65535. It is expected to read
        // as 0, not wrapped to 4464.
        QTest::newRow("port out of range") << "InstanceConfig"
                                           << R"({"id":"i","port":70000})"
                                           << R"({"id":"i","port":0,"label":"","authToken":null})";
        QTest::newRow("port with a fraction")
            << "InstanceConfig"
            << R"({"id":"i","port":80.5})"
            << R"({"id":"i","port":0,"label":"","authToken":null})";
        // A lone string is not turned into a one-element list, so members becomes []. The wrongly
        // typed locked is treated as missing and left out, while icon falls back to its default
        // "link".
        QTest::newRow("combo")
            << "Combo"
            << R"({"id":1,"name":null,"mode":[],"members":"a","active":"yes","icon":3,"locked":"no"})"
            << R"({"id":"","name":"","mode":"toggle","members":[],"active":false,"icon":"link"})";
        // Bad entries are dropped one by one: 1 and null go, and "a" and "b" stay in order. The
        // list as a whole is not discarded.
        QTest::newRow("member list with non-strings")
            << "ExclusiveGroup"
            << R"({"id":"g","name":"n","members":["a",1,null,"b"]})"
            << R"({"id":"g","name":"n","members":["a","b"]})";
        // Values are not converted between types: the text "3" does not become the number 3, so
        // times is its default 1, and enabled given as 1 is not taken as true.
        QTest::newRow("schedule")
            << "Schedule"
            << R"({"times":"3","steps":{"a":1},"playMode":false,"enabled":1})"
            << R"({"id":"","name":"","enabled":false,"playMode":"times","times":1,"steps":[]})";
        // The first two entries vanish, but the object stays although two of its members are
        // wrong: delay becomes 0 and the optional unit is left out.
        QTest::newRow("steps that are not objects are skipped")
            << "Schedule"
            << R"({"steps":[1,"x",{"action":"gap","delay":"5","unit":5}]})"
            << R"({"id":"","name":"","enabled":false,"playMode":"times","times":1,"steps":[{"action":"gap","target":"","mode":"toggle","delay":0}]})";
        QTest::newRow("hotkey meta")
            << "HotkeyMeta"
            << R"({"enabled":"on","cooldown":"2","conditions":[1,{"hotkeyId":"x"}],"icon":false})"
            << R"({"enabled":false,"locked":false,"pinned":false,"cooldown":0,"autorevert":0,"conditions":[{"hotkeyId":"x","kind":"hotkey","state":"on"}]})";
        // 3.0 has to be written as 3, while 1.5 keeps its fraction. The text comparison is what
        // makes this difference visible.
        QTest::newRow("whole numbers without decimals")
            << "HotkeyMeta"
            << R"({"cooldown":3.0,"autorevert":1.5})"
            << R"({"enabled":false,"locked":false,"pinned":false,"cooldown":3,"autorevert":1.5,"conditions":[]})";
        QTest::newRow("profile")
            << "ModelProfile"
            << R"({"categories":{},"hotkey_meta":[],"pinned":"h","combos":null,"permaLoop":[],"actionOrder":{},"hotkeyOrder":5})"
            << R"({"categories":[],"hotkey_meta":{},"pinned":[],"combos":[],"exclusive_groups":[],"schedules":[],"permaLoop":null,"actionOrder":[],"hotkeyOrder":[]})";
        // Entries of paramOn are checked singly: FaceAngleX is not a boolean and is dropped,
        // EyeOpenLeft stays. The other three members fall back to defaults, so the patch does not
        // mention them.
        QTest::newRow("scan config")
            << "ScanConfig"
            << R"({"holdSec":"fast","cycle":1,"blinkCount":"3","paramOn":{"FaceAngleX":"yes","EyeOpenLeft":true}})"
            << R"({"paramOn":{"EyeOpenLeft":true}})";
        // Of five instances two remain. The bare 1 is not an object, b repeats port 8002 already
        // held by a, and c has port 0. The first holder of a port wins, so the order of the stored
        // list matters.
        QTest::newRow("configuration: null views fall back, bad instances are left out")
            << "ControllerConfig"
            << R"({"theme":1,"pinnedTop":null,"hotkeyView":null,"comboView":null,"modelProfiles":[],"scanConfig":"x","instances":[1,{"id":"a","port":8002},{"id":"b","port":8002},{"id":"c","port":0},{"id":"d","port":8003,"authToken":"t"}]})"
            << R"({"instances":[{"id":"a","port":8002,"label":"","authToken":null},{"id":"d","port":8003,"label":"","authToken":"t"}]})";
        // An array in place of an object reads as a configuration full of defaults. The empty
        // patch changes nothing, so the expected text is the plain default record.
        QTest::newRow("configuration that is not an object") << "ControllerConfig"
                                                             << "[1]"
                                                             << "{}";
    }
    void wrongTypesReadAsDefaults() {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(dumpQt(roundTrip(kind, *parseJson(input))),
                 dumpQt(expectedFor(kind, *parseJson(expected))));
    }

    void typedViewsOfOptionalMembers() {
        // A scan configuration stored without paramOn drives no parameter: it stays absent.
        const ScanConfig scan = ScanConfig::fromJson(Json{{"mode", "model"}});
        // Tests that the optional itself is unset, which is not the same as holding an empty map.
        QVERIFY(!scan.paramOn);
        QVERIFY(!scan.typeFilter && !scan.catFilter);
        QCOMPARE(scan.holdSec, 2.5);
        // A default-built ScanConfig does have paramOn, with FaceAngleZ switched on. Reading JSON
        // without the member must therefore clear that default and not inherit it.
        QCOMPARE(ScanConfig{}.paramOn->value("FaceAngleZ"), std::optional<bool>(true));

        const ModelProfile empty = emptyProfile();
        QVERIFY(!empty.permaLoop && !empty.actionOrder && !empty.hotkeyOrder);
        const ModelProfile stored = ModelProfile::fromJson(*parseJson(
            std::string(R"({"actionOrder":[],"permaLoop":{"id":"__perma","steps":[]}})")));
        // An empty stored list counts as set, whereas hotkeyOrder, missing from the same input,
        // stays unset. Both are written as [], so the difference shows only in the typed fields.
        // The explicit optional gives both sides of QCOMPARE the same type.
        QCOMPARE(stored.actionOrder, std::optional<QStringList>(QStringList()));
        QVERIFY(!stored.hotkeyOrder);
        QCOMPARE(stored.permaLoop->id, QString("__perma"));
    }
};

// Q_OBJECT is used in a .cpp file here, so the moc output has to be included below, after the
// class definition it refers to.
KUMOPAD_TEST(RecordsTest)
#include "tst_records.moc"
