/*
 * Checks how the JSON text of a VTube Studio settings file becomes a ModelMetadata, from whole
 * files down to single key tokens, colours and preset values. Whole-file cases go through
 * parseFile, which wraps the text in a lookup result and hands it to modelMetadataFromLookup,
 * while importThroughHost puts a fake search in front of importModelMetadata. The narrower tests
 * parse a JSON snippet from their row and pass it straight to one helper. Qt Test runs the _data
 * slot of the same name before a test to fill its rows. Column names and types must match between
 * the two, since QFETCH looks them up at run time.
 */
#include "base/host.h"
#include "host/modelmetadata.h"

#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <stdexcept>

using namespace kumopad;
using namespace Qt::StringLiterals;

// Lets the "expected" column of ownSettingsFiles carry a whole ModelMetadata inside a QVariant.
// The macro specialises a global Qt template, so it stands outside the namespace and spells the
// type in full.
Q_DECLARE_METATYPE(kumopad::ModelMetadata)

namespace kumopad {
// Readable failure messages for QCOMPARE; maps are printed sorted.
char *toString(const ModelMetadata &m) {
    // QCOMPARE finds this overload by argument-dependent lookup, so it has to live in the
    // namespace of ModelMetadata.
    Json j = Json::object();
    j["found"] = m.found;
    j["folders"] = Json::array();
    // A folder without a colour prints as (none), which keeps it apart from one with an empty
    // colour text.
    for (const HotkeyFolder &f : m.folders)
        j["folders"].push_back({toStd(f.name), f.color ? toStd(*f.color) : "(none)"});
    for (const auto &[name, map] : {std::pair{"catById", &m.catById}, {"keyById", &m.keyById}}) {
        // QHash hands out its keys in an arbitrary order that can change between runs. Without the
        // sort, the two sides of a failure could list equal entries differently.
        QStringList ids = map->keys();
        std::sort(ids.begin(), ids.end());
        j[name] = Json::object();
        for (const QString &id : ids)
            j[name][toStd(id)] = toStd(map->value(id));
    }
    j["iconDataUrl"] = toStd(m.iconDataUrl);
    j["resetColorIds"] = Json::array();
    for (const QString &id : m.resetColorIds)
        j["resetColorIds"].push_back(toStd(id));
    // QCOMPARE frees the text with delete[], so it must be a fresh heap copy as QTest::toString
    // makes, not a pointer into a local string.
    return QTest::toString(dumpQt(j));
}
} // namespace kumopad

namespace {

// Only compared, not decoded: the tests ask whether this text comes through unchanged or is
// dropped.
const QString someIcon = u"data:image/png;base64,iVBORw0KGgo="_s;

// An unreadable file gives a null string and no error here, so a missing fixture shows up in the
// checks of the calling test.
QString readText(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// The fields are, in order, the found flag, the path, the settings text and the icon. The flag is
// fixed to true, so a case where the search finds no file has to build its own lookup result.
ModelMetadata parseFile(const QString &path) {
    return modelMetadataFromLookup({true, path, readText(path), someIcon});
}

// Records the searches it is asked for and answers `reply`; without one the search ends
// abnormally.
class FakeModelFiles : public ModelFiles {
public:
    std::optional<ModelLookupResult> reply;
    // One entry per call, holding model name, icon name and hint in that order.
    QList<QStringList> calls;

    // The co_return makes this a coroutine, so the exception is kept in the task and reaches the
    // caller when it awaits the result, not at the call itself.
    QCoro::Task<ModelLookupResult> readVtsModel(QString vtsModelName, QString vtsModelIconName,
                                                QString hint) override {
        // Recorded before the throw, so a search that ends abnormally still counts as asked.
        calls.push_back({vtsModelName, vtsModelIconName, hint});
        const std::optional<ModelLookupResult> answer = reply;
        if (!answer)
            throw std::runtime_error("the search ended abnormally");
        co_return *answer;
    }
};

} // namespace

// The slots share no member data, so each test can run alone or in a different order.
class ModelMetadataTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Files VTube Studio wrote itself, from several versions.
    void realSettingsFiles_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("folders");
        // Number of hotkeys that sit in a folder, compared with the size of catById.
        QTest::addColumn<int>("filedHotkeys");
        // Number of hotkeys that yield a key text, compared with the size of keyById.
        QTest::addColumn<int>("boundHotkeys");
        QTest::addColumn<QStringList>("resetColorIds");
        // One hotkey of the file is checked by value, because the counts alone would not notice
        // swapped keys or folders. An empty sampleFolder means that it lies outside the folders.
        QTest::addColumn<QString>("sampleId");
        QTest::addColumn<QString>("sampleKey");
        QTest::addColumn<QString>("sampleFolder");

        QTest::newRow("folders, two-key bindings")
            << u"salt-folders.vtube.json"_s
            << QStringList{u"手柄控制"_s, u"面部表情"_s, u"替换手臂"_s, u"配饰"_s} << 25 << 25
            << QStringList() << u"882b125243594ba5a3eee9b828847c89"_s << u"Ctrl + N2"_s
            << u"替换手臂"_s;
        // With 18 bindings and only 12 folder entries, at least six bound hotkeys have no folder;
        // the sample is one of them.
        QTest::newRow("1.23, some hotkeys outside folders, an empty Name")
            << u"xiaoyun-folders-v1.23.vtube.json"_s << QStringList{u"嘴巴"_s, u"小电视眼睛"_s}
            << 12 << 18 << QStringList() << u"8a2dea6f8edb4fd78a103b512dac3323"_s << u"Ctrl + N1"_s
            << QString();
        QTest::newRow("neutral colour preset")
            << u"black-white-colorpreset.vtube.json"_s << QStringList() << 0 << 9
            << QStringList{u"7657ab0b7767415d8514d7b6381a2531"_s}
            << u"359f140202154cd9b2d65769077c8974"_s << u"Tab + E"_s << QString();
        QTest::newRow("old 1.19 shape without folders")
            << u"pichu-v1.19-old.vtube.json"_s << QStringList() << 0 << 5 << QStringList()
            << u"6eadf38bcbc94619838fc4f14a187789"_s << u"N1"_s << QString();
        QTest::newRow("1.35, hotkeys without keys")
            << u"robot-v1.35.vtube.json"_s << QStringList() << 0 << 28 << QStringList()
            << u"5eddeaa847b34cf5b3e1a9fd9f9880ea"_s << u"Z"_s << QString();
        QTest::newRow("effect preset is no colour preset")
            << u"mita-effectpreset.vtube.json"_s << QStringList() << 0 << 17 << QStringList()
            << u"336abcb2abd6482698ca6a698652b6cb"_s << u"Ctrl + N1"_s << QString();
    }
    void realSettingsFiles() {
        QFETCH(QString, file);
        QFETCH(QStringList, folders);
        QFETCH(int, filedHotkeys);
        QFETCH(int, boundHotkeys);
        QFETCH(QStringList, resetColorIds);
        QFETCH(QString, sampleId);
        QFETCH(QString, sampleKey);
        QFETCH(QString, sampleFolder);

        const QString path = kumopad::testing::realFixturesDir() + u"/vtube/"_s + file;
        const ModelMetadata m = parseFile(path);

        QVERIFY(m.found);
        QStringList names;
        for (const HotkeyFolder &f : m.folders) {
            names << f.name;
            // QCOMPARE wants both sides of one type, hence the spelled-out optional. A folder
            // without a colour fails here too.
            QCOMPARE(f.color, std::optional<QString>(u"#fffcee"_s)); // VTube Studio's default
        }
        // Compared as lists, so the order of the folders counts as well as their names.
        QCOMPARE(names, folders);
        QCOMPARE(m.catById.size(), filedHotkeys);
        QCOMPARE(m.keyById.size(), boundHotkeys);
        QCOMPARE(m.resetColorIds, resetColorIds);
        QCOMPARE(m.keyById.value(sampleId), sampleKey);
        // value() gives a null string for an unknown id, and a null QString equals an empty one.
        // An empty sampleFolder therefore matches a hotkey that has no entry at all.
        QCOMPARE(m.catById.value(sampleId), sampleFolder);
        QCOMPARE(m.iconDataUrl, someIcon);
        // In these files a hotkey's folder is also a listed one. That is no general rule: in
        // ownSettingsFiles, h-outside uses the unlisted folder Z.
        for (const QString &folder : m.catById)
            QVERIFY2(folders.contains(folder), qPrintable(folder));
    }

    void ownSettingsFiles_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<ModelMetadata>("expected");

        ModelMetadata folders;
        folders.found = true;
        // "  A  " repeats A once trimmed and the nameless folder is dropped.
        folders.folders = {{u"A"_s, u"#fffcee"_s}, {u"B"_s, u"#ff8000"_s}, {u"C"_s, std::nullopt}};
        // h-shift-z appears twice: the later entry wins. A folder need not be listed to be used.
        folders.catById = {{u"h-shift-z"_s, u"B"_s}, {u"h-outside"_s, u"Z"_s}, {u"42"_s, u"B"_s}};
        // h-keycodes has keys but no entry in catById, so the two maps need not hold the same ids.
        folders.keyById = {{u"h-shift-z"_s, u"F1"_s},
                           {u"h-outside"_s, u"Num5"_s},
                           {u"h-keycodes"_s, u"Ctrl + A"_s},
                           {u"42"_s, u"Tab + Q"_s}};
        folders.iconDataUrl = someIcon;
        folders.resetColorIds = {u"h-neutral"_s, u"h-empty-preset"_s};
        QTest::newRow("folders, bindings, colour presets")
            << u"folders-bindings.vtube.json"_s << folders;

        // Folders, catById and resetColorIds stay empty here, and the result must still count as
        // found.
        ModelMetadata old;
        old.found = true;
        old.keyById = {{u"old-1"_s, u"N1"_s}, {u"old-2"_s, u"Alt + Space"_s}};
        old.iconDataUrl = someIcon;
        QTest::newRow("old shape without folders") << u"old-shape.vtube.json"_s << old;
    }
    void ownSettingsFiles() {
        QFETCH(QString, file);
        QFETCH(ModelMetadata, expected);
        // Compares the whole value at once; on a mismatch the toString above prints both sides.
        QCOMPARE(parseFile(kumopad::testing::fixturesDir() + u"/models/"_s + file), expected);
    }

    // Settings text that cannot be walked gives the empty metadata, icon included; shapes that
    // are merely absent or unused do not.
    void settingsShapes_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("found");

        QTest::newRow("not JSON") << uR"({"Hotkeys": [)"_s << false;
        QTest::newRow("root is an array") << u"[]"_s << false;
        QTest::newRow("root is null") << u"null"_s << false;
        // This row and those after it put a wrong JSON type at one level of the structure each. A
        // single bad element is enough to reject the whole file; it is not skipped.
        QTest::newRow("Hotkeys is a string") << uR"({"Hotkeys": "h"})"_s << false;
        QTest::newRow("a hotkey is a number") << uR"({"Hotkeys": [5]})"_s << false;
        QTest::newRow("FolderInfo is an array") << uR"({"FolderInfo": []})"_s << false;
        QTest::newRow("HotkeyFolders is a number")
            << uR"({"FolderInfo": {"HotkeyFolders": 3}})"_s << false;
        QTest::newRow("a folder is a string")
            << uR"({"FolderInfo": {"HotkeyFolders": ["A"]}})"_s << false;
        // The action has to be ArtMeshColorPreset for the colour list to be looked at. With
        // another action the same block is ignored, as the last row shows.
        QTest::newRow("colour list is an object")
            << uR"({"Hotkeys": [{"HotkeyID": "h", "Action": "ArtMeshColorPreset",
                 "ColorScreenMultiplyPreset": {"ArtMeshMultiplyAndScreenColors": {}}}]})"_s
            << false;
        QTest::newRow("colour entry is a string")
            << uR"({"Hotkeys": [{"HotkeyID": "h", "Action": "ArtMeshColorPreset",
                 "ColorScreenMultiplyPreset": {"ArtMeshMultiplyAndScreenColors": ["x"]}}]})"_s
            << false;
        // The brackets balance, so this is well-formed JSON and the depth alone has to make it
        // unreadable. It must end in an ordinary empty result and not exhaust the stack.
        QTest::newRow("a member nested 100000 deep")
            << uR"({"Hotkeys": [], "Extra": )"_s + QString(100'000, u'[') +
                   QString(100'000, u']') + u"}"_s
            << false;
        QTest::newRow("empty object") << u"{}"_s << true;
        QTest::newRow("lone surrogate escape in a folder name")
            << uR"({"FolderInfo": {"HotkeyFolders": [{"Name": "Faces \ud83d"}]}})"_s << true;
        // Null counts as absent, unlike the wrong types above.
        QTest::newRow("null lists read as empty")
            << uR"({"Hotkeys": null, "FolderInfo": {"HotkeyFolders": null}})"_s << true;
        QTest::newRow("preset block of another action is not walked")
            << uR"({"Hotkeys": [{"HotkeyID": "h", "Action": "ToggleExpression",
                 "ColorScreenMultiplyPreset": 5}]})"_s
            << true;
    }
    void settingsShapes() {
        QFETCH(QString, json);
        QFETCH(bool, found);
        const ModelMetadata m =
            modelMetadataFromLookup({true, u"/m/a.vtube.json"_s, json, someIcon});
        // The lookup passed in carries someIcon, so equality with a default value also proves that
        // the icon was dropped.
        if (!found) {
            QCOMPARE(m, ModelMetadata());
            return;
        }
        QVERIFY(m.found);
        QCOMPARE(m.iconDataUrl, someIcon);
    }

    void oddScalarTypes() {
        // Scalars of another type are taken as their text: the id true becomes "true", the folder
        // 12 becomes "12" and the name 2.5 becomes "2.5". An object has no such text, so the
        // folder named {"x": 1} disappears from the list.
        const ModelMetadata m = modelMetadataFromLookup(
            {true,
             u"/m/a.vtube.json"_s,
             uR"({"Hotkeys": [{"HotkeyID": true, "Folder": 12, "Triggers": {"Trigger1": "KeyA"}}],
                  "FolderInfo": {"HotkeyFolders": [{"Name": {"x": 1}}, {"Name": 2.5}]}})"_s,
             {}});
        QCOMPARE(m.folders, QList<HotkeyFolder>({{u"2.5"_s, std::nullopt}}));
        QCOMPARE(m.catById, (QHash<QString, QString>{{u"true"_s, u"12"_s}}));
        QCOMPARE(m.keyById, (QHash<QString, QString>{{u"true"_s, u"A"_s}}));
    }

    void importThroughHost_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("answers"); // false: the search ends abnormally
        QTest::addColumn<bool>("fileFound");
        QTest::addColumn<QString>("json"); // the settings file's text
        QTest::addColumn<bool>("asksHost");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("icon");

        const QString name = u"a.vtube.json"_s;
        // The reply would parse if it were asked for, so a result that is not found can only come
        // from the empty name.
        QTest::newRow("empty name asks nobody")
            << QString() << true << true << u"{}"_s << false << false << QString();
        QTest::newRow("search ends abnormally")
            << name << false << false << QString() << true << false << QString();
        QTest::newRow("not found keeps the icon")
            << name << true << false << QString() << true << false << someIcon;
        // Together with the next row this draws the line for the icon: with no text to parse it is
        // kept, with text that fails to parse it is lost.
        QTest::newRow("empty settings text keeps the icon")
            << name << true << true << QString() << true << false << someIcon;
        QTest::newRow("settings not JSON lose the icon")
            << name << true << true << u"{\"Hotkeys\""_s << true << false << QString();
        QTest::newRow("parsed")
            << name << true << true
            << uR"({"Hotkeys": [{"HotkeyID": "h", "Triggers": {"Trigger1": "KeyA"}}]})"_s << true
            << true << someIcon;
    }
    void importThroughHost() {
        QFETCH(QString, name);
        QFETCH(bool, answers);
        QFETCH(bool, fileFound);
        QFETCH(QString, json);
        QFETCH(bool, asksHost);
        QFETCH(bool, found);
        QFETCH(QString, icon);

        // Without a reply the fake throws, which is how the "answers" column is put into effect.
        FakeModelFiles files;
        if (answers)
            files.reply = ModelLookupResult{fileFound, fileFound ? u"/m/a.vtube.json"_s : QString(),
                                            json, someIcon};
        // waitFor blocks until the coroutine ends and rethrows an exception that escapes it. The
        // abnormal row therefore also checks that importModelMetadata turns the failed search into
        // an empty result.
        const ModelMetadata m =
            QCoro::waitFor(importModelMetadata(files, name, u"a.png"_s, QString()));

        if (asksHost) {
            // The count is checked first because a failed QCOMPARE leaves the test, which keeps
            // calls[0] from reading an empty list.
            QCOMPARE(files.calls.size(), 1);
            QCOMPARE(files.calls[0], (QStringList{name, u"a.png"_s, QString()}));
        } else {
            QVERIFY(files.calls.isEmpty());
        }
        QCOMPARE(m.found, found);
        QCOMPARE(m.iconDataUrl, icon);
        // Tied to the hotkey h on KeyA in the "parsed" row. A further row that expects found has
        // to use the same binding, or this comparison fails.
        QHash<QString, QString> keys;
        if (found)
            keys.insert(u"h"_s, u"A"_s);
        QCOMPARE(m.keyById, keys);
    }

    void keyLabel_data() {
        // Kept as JSON text so that a row can tell the number 65 from the string "65"; the two
        // follow different rules when the table has no entry.
        QTest::addColumn<QString>("token"); // JSON text
        QTest::addColumn<QString>("label");

        QTest::newRow("code of a function key") << u"112"_s << u"F1"_s;
        QTest::newRow("code of a letter") << u"65"_s << u"A"_s;
        QTest::newRow("code of a digit") << u"48"_s << u"0"_s;
        QTest::newRow("code mapped, then aliased") << u"162"_s << u"Ctrl"_s;
        QTest::newRow("code 27 to Escape to Esc") << u"27"_s << u"Esc"_s;
        // An unknown number gives no label, while unknown hex or decimal text below is kept as it
        // was written.
        QTest::newRow("unknown code") << u"999"_s << QString();
        // Must not be cut down to 65, which would wrongly give A.
        QTest::newRow("fractional code") << u"65.5"_s << QString();
        QTest::newRow("hex code") << uR"("0x41")"_s << u"A"_s;
        // 0x7b is 123, eleven above the 112 that gives F1, hence F12.
        QTest::newRow("hex code, upper-case prefix") << uR"("0X7b")"_s << u"F12"_s;
        QTest::newRow("hex without table entry") << uR"("0x999")"_s << u"0x999"_s;
        QTest::newRow("not hex after 0x") << uR"("0xZZ")"_s << u"0xZZ"_s;
        QTest::newRow("decimal text") << uR"(" 65 ")"_s << u"A"_s;
        QTest::newRow("decimal text of Tab") << uR"("9")"_s << u"Tab"_s;
        QTest::newRow("decimal text without entry") << uR"("7")"_s << u"7"_s;
        // Text this long is not read as a code at all.
        QTest::newRow("five digits are a name") << uR"("12345")"_s << u"12345"_s;
        QTest::newRow("alias") << uR"("LeftControl")"_s << u"Ctrl"_s;
        QTest::newRow("alias is case-sensitive") << uR"("leftcontrol")"_s << u"leftcontrol"_s;
        QTest::newRow("arrow alias") << uR"("ArrowUp")"_s << u"↑"_s;
        QTest::newRow("Return") << uR"("Return")"_s << u"Enter"_s;
        QTest::newRow("mouse") << uR"("MiddleMouseButton")"_s << u"MsM"_s;
        QTest::newRow("numpad") << uR"("Numpad5")"_s << u"Num5"_s;
        QTest::newRow("Key prefix") << uR"("KeyZ")"_s << u"Z"_s;
        // Spaces are trimmed before the length is judged, so " q " counts as a single letter.
        QTest::newRow("one letter upper-cased") << uR"(" q ")"_s << u"Q"_s;
        QTest::newRow("longer names unchanged") << uR"("N1")"_s << u"N1"_s;
        // Words that mean no key give an empty label, which bindingText then leaves out.
        QTest::newRow("NONE") << uR"("NONE")"_s << QString();
        QTest::newRow("NullKey in any case") << uR"("nullKey")"_s << QString();
        QTest::newRow("blank") << uR"("   ")"_s << QString();
        QTest::newRow("boolean") << u"true"_s << QString();
        QTest::newRow("null") << u"null"_s << QString();
        QTest::newRow("object") << uR"({"key": "A"})"_s << QString();
    }
    void keyLabel() {
        QFETCH(QString, token);
        QFETCH(QString, label);
        // The slot has the same name and hides the free function, so the namespace must be spelled
        // out here and in the tests below.
        QCOMPARE(kumopad::keyLabel(Json::parse(toStd(token))), label);
    }

    void bindingTokens_data() {
        QTest::addColumn<QString>("hotkey");
        QTest::addColumn<QString>("tokens"); // JSON array text

        // The order comes from the trigger numbers: Trigger3 is written first but ends up last.
        QTest::newRow("triggers in order, trimmed")
            << uR"({"Triggers": {"Trigger3": "KeyZ", "Trigger1": " LeftControl ", "Trigger2": "LeftShift"}})"_s
            << uR"(["LeftControl", "LeftShift", "KeyZ"])"_s;
        QTest::newRow("empty and none-like triggers skipped")
            << uR"({"Triggers": {"Trigger1": "null", "Trigger2": "", "Trigger3": "A", "ScreenButton": 1}})"_s
            << uR"(["A"])"_s;
        // Three NONE triggers count as no binding, so KeyCodes is used, and its numbers stay
        // numbers in the result.
        QTest::newRow("no usable trigger falls back")
            << uR"({"Triggers": {"Trigger1": "NONE", "Trigger2": "NONE", "Trigger3": "NONE"}, "KeyCodes": [162, 65]})"_s
            << u"[162, 65]"_s;
        // Keys wins although keyCodes is written first and holds a value, and the empty
        // KeyCombination list is passed over.
        QTest::newRow("alternatives tried in order")
            << uR"({"keyCodes": [1], "Keys": "B", "KeyCombination": []})"_s << uR"(["B"])"_s;
        // A null keyID moves on to key. An object with none of the three names still gives an
        // empty token, so the list keeps its length.
        QTest::newRow("objects give keyID, key or Key")
            << uR"({"KeyCombinations": [{"keyID": 65}, {"keyID": null, "key": "B"}, {"Key": "C"}, {"x": 1}, "D"]})"_s
            << uR"([65, "B", "C", "", "D"])"_s;
        // Splitting at each plus gives three parts, the last one empty because nothing follows the
        // final plus.
        QTest::newRow("plus-joined text") << uR"({"Keybinding": " LeftControl + KeyA +"})"_s
                                          << uR"(["LeftControl", "KeyA", ""])"_s;
        QTest::newRow("blank text does not qualify")
            << uR"({"Keybinding": "  ", "keyCombination": "F2"})"_s << uR"(["F2"])"_s;
        QTest::newRow("triggers not an object")
            << uR"({"Triggers": "A", "Keys": "B"})"_s << uR"(["B"])"_s;
        QTest::newRow("nothing") << uR"({"Triggers": {}, "Keys": 5})"_s << u"[]"_s;
    }
    void bindingTokens() {
        QFETCH(QString, hotkey);
        QFETCH(QString, tokens);
        const QList<Json> got = kumopad::bindingTokens(Json::parse(toStd(hotkey)));
        // Both sides are compared as dumped JSON, so a number and its text stay different: 65 does
        // not equal "65".
        QCOMPARE(dumpQt(Json(std::vector<Json>(got.begin(), got.end()))),
                 dumpQt(Json::parse(toStd(tokens))));
    }

    void bindingText_data() {
        QTest::addColumn<QString>("hotkey");
        QTest::addColumn<QString>("text");

        QTest::newRow("three triggers")
            << uR"({"Triggers": {"Trigger1": "LeftControl", "Trigger2": "LeftShift", "Trigger3": "KeyZ"}})"_s
            << u"Ctrl + Shift + Z"_s;
        QTest::newRow("codes after NONE triggers")
            << uR"({"Triggers": {"Trigger1": "NONE", "Trigger2": "NONE", "Trigger3": "NONE"}, "KeyCodes": [162, 65]})"_s
            << u"Ctrl + A"_s;
        // 999 and "" have no label, and 0x70 is 112, so Tab and F1 remain. They are joined without
        // stray plus signs for the dropped ones.
        QTest::newRow("empty labels dropped")
            << uR"({"KeyCodes": [999, "Tab", "", "0x70"]})"_s << u"Tab + F1"_s;
        QTest::newRow("no binding") << uR"({"Triggers": {"Trigger1": ""}})"_s << QString();
    }
    void bindingText() {
        QFETCH(QString, hotkey);
        QFETCH(QString, text);
        QCOMPARE(kumopad::bindingText(Json::parse(toStd(hotkey))), text);
    }

    void folderColor_data() {
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("hex"); // "" = no colour

        // 0.5 * 255 is 127.5, which rounds up to 128, or 80 in hex.
        QTest::newRow("halves round up") << uR"({"r": 1, "g": 0.5, "b": 0})"_s << u"#ff8000"_s;
        QTest::newRow("alpha ignored") << uR"({"r": 0, "g": 0, "b": 1, "a": 0})"_s << u"#0000ff"_s;
        // 0.2 * 255 is 51, or 33 in hex. The missing g and the text "1" for b both count as 0.
        QTest::newRow("missing and non-numeric are 0")
            << uR"({"r": 0.2, "b": "1"})"_s << u"#330000"_s;
        // 7 and 1e300 end at ff and -1 at 00. The limit has to be applied before the conversion to
        // an integer, since 1e300 fits no integer type.
        QTest::newRow("clamped") << uR"({"r": 7, "g": -1, "b": 1e300})"_s << u"#ff00ff"_s;
        // 0.002 * 255 is 0.51 and becomes 1, while 0.001 * 255 is 0.255 and becomes 0.
        QTest::newRow("small values round")
            << uR"({"r": 0.002, "g": 0.001, "b": 0})"_s << u"#010000"_s;
        // Without r there is no colour at all, whereas a missing g or b merely counts as 0.
        QTest::newRow("no r") << uR"({"g": 1, "b": 1})"_s << QString();
        QTest::newRow("not an object") << uR"("#ff0000")"_s << QString();
        QTest::newRow("null") << u"null"_s << QString();
    }
    void folderColor() {
        QFETCH(QString, color);
        QFETCH(QString, hex);
        const std::optional<QString> got = kumopad::folderColor(Json::parse(toStd(color)));
        QCOMPARE(got.value_or(QString()), hex);
        // value_or hides the difference between no colour and an empty text, so presence is
        // checked separately.
        QCOMPARE(got.has_value(), !hex.isEmpty());
    }

    void isResetColorValue_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("reset");

        QTest::newRow("white and black") << uR"("FFFFFFFF|00000000")"_s << true;
        QTest::newRow("red multiply") << uR"("FF0000FF|00000000")"_s << false;
        // Only the first six digits of each part count, in either letter case, so the differing
        // last two digits do not matter.
        QTest::newRow("lower-case multiply, opaque screen") << uR"("ffffff00|000000ff")"_s << true;
        QTest::newRow("screen not black") << uR"("FFFFFFFF|100000FF")"_s << false;
        QTest::newRow("screen compared as written") << uR"("FFFFFFFF|0000000A")"_s << true;
        // Five digits are not white, although an empty part passes as neutral below.
        QTest::newRow("short multiply") << uR"("FFFFF|000000")"_s << false;
        QTest::newRow("no screen part") << uR"("FFFFFFFF")"_s << true;
        QTest::newRow("both parts empty") << uR"("|")"_s << true;
        QTest::newRow("empty multiply") << uR"("|00000001")"_s << true;
        QTest::newRow("after a second bar ignored") << uR"("FFFFFFFF|00000000|FF")"_s << true;
        QTest::newRow("empty text") << uR"("")"_s << true;
        // A value that is not text is treated like an empty one and counts as neutral.
        QTest::newRow("not a string") << u"5"_s << true;
        QTest::newRow("null") << u"null"_s << true;
    }
    void isResetColorValue() {
        QFETCH(QString, value);
        QFETCH(bool, reset);
        QCOMPARE(kumopad::isResetColorValue(Json::parse(toStd(value))), reset);
    }
};

// The class is defined in a .cpp file, so the moc output has to be included after it, or its
// meta-object would be missing at link time.
KUMOPAD_TEST(ModelMetadataTest)
#include "tst_modelmetadata.moc"
