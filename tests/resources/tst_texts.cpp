/*
 * Checks the interface texts in three languages, from the raw table through lookup and composed
 * sentences to live QML bindings. kExpectedKeys is the reference: the table must hold exactly
 * these keys, and the source scan accepts no others, so a new key goes into the table, this list
 * and the count. The scan rests on two regular expressions in the helpers, which have a test of
 * their own. The QML test works on the shared Translator and puts its language back at the end.
 */
#include "resources/texts.h"

#include "testmain.h"
#include "views/qmlmodules.h"

#include <QDirIterator>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <memory>

KUMOPAD_IMPORT_QML_MODULES()

using namespace kumopad;

namespace {

// The keys the interface uses, grouped as the views use them.
const QStringList kExpectedKeys = {
    // Main window, panels and live card
    "search", "connected", "hotkeys", "combos", "liveStatus", "btnsActive", "resetAll",
    "resetSteps", "tools", "scanAll", "scanStop", "scanShort", "stopShort", "timerShort",
    "loopingShort", "stopLoop", "stepUnit", "secPinned", "secCombos", "secHotkeys", "tabAll", "add",
    "addNeedsModel", "pinEmpty", "comboEmpty", "instances", "reload", "expand", "instHint",
    "compact", "onTop", "snapshot", "toggle", "snapshotCaptured", "avatarChange", "themeToggle",
    "menuT", "winMin", "winMax", "winClose", "removeInst", "bgOpacity", "resetDone", "resetDoneSub",
    "uncategorized", "cannotSave",
    // Names of controls that show only an icon
    "viewGrid", "viewList", "loopSettings",
    // Instances card
    "portPlaceholder", "portLabel", "noModelLoaded", "hkEmpty", "hkNoMatch", "foundHere", "apiOn",
    "apiOffShort", "apiOffHint",
    // Connection status words
    "stConnected", "stConnecting", "stAuth", "stLost", "stError", "stDenied",
    // Common dialog words
    "cancel", "close", "save", "apply", "delete", "deleteLabel", "rename", "nameLabel",
    // Icon editing
    "editIcon", "iconLabel", "uploadPng", "uploadFailed",
    // Confirmations
    "deleteAskPre", "deleteAskPost", "confirmDelete", "cannotUndo", "resetWarn", "clearAll",
    "clearAllSub", "clearAllNote", "confirmClear",
    // Combo editor
    "editCombo", "comboSub", "typeLabel", "keysCount", "unassigned", "saveCombo", "newComboName",
    "comboHotkeysT", "comboHotkeys",
    // Conditions, cooldown and auto-revert
    "conditions", "conditionsSub", "stateOn", "stateOff", "addCondition", "noRules", "secondsLabel",
    "resetRules", "cooldownTitle", "cooldownSub", "autoRevertTitle", "autoRevertSub",
    // Scan settings
    "scanTitle", "scanDlgSub", "modeMode", "modeFull", "modeFullSub", "modeHk", "modeHkSub",
    "modeModel", "modeModelSub", "startScan", "scanHold", "scanInterval", "testOrder", "orderSeq",
    "orderMixed", "switchSpeed", "speedFixed", "speedRandom", "scanCycle", "idleMotion",
    "autoMotionName", "speedLbl", "amplLbl", "eyeBehavior", "autoBlinkName", "blinkCount",
    "blinkSpeed", "closeStay", "closeSmile", "staticStay", "staticSmile", "paramsToDrive",
    "filterByType", "filterByCat", "allChecked",
    // Accent colours
    "accentTitle", "accentSub", "customColor", "restoreDefault", "savedCustoms", "accentMenu",
    "swLavender", "swPink", "swLime", "swYellow", "swSky", "swCoral", "swMint",
    // Gear and context menus
    "language", "showBindings", "exportCfg", "importCfg", "exportFailed", "importFailed",
    "importNotStored", "feedbackHelp", "unpin", "pinTop", "unlock", "lock", "editIconItem",
    "editComboItem", "cooldownItem", "conditionsItem", "autoRevertItem", "hotkeyMixed",
    // Tray menu
    "trayShow", "trayExpand", "trayQuit",
    // Exclusive groups
    "noGroupsYet", "addGroup", "newGroupName", "groupName", "saveGroup", "groupSub", "editGroup",
    "membersN",
    // Schedules and the perma loop
    "editSched", "newSched", "schedSub", "playCount", "stepsN", "stHotkey", "stCombo", "stSchedule",
    "stGap", "stSetOn", "stSetOff", "unitSec", "unitMin", "unitHour", "addStep", "addGap",
    "saveSched", "schedTitle", "noSchedYet", "loopTag", "play", "addSched", "newSchedName",
    "delSched", "newSchedule", "permaTitle", "permaSub",
    // VTube Studio hotkey types
    "typeToggleExpression", "typeTriggerAnimation", "typeTriggerHotkey", "typeArtMeshColorPreset",
    "typeToggleItemScene", "typeScreenColorOverlay", "typeLoadEffectPreset",
    "typeRemoveAllExpressions", "typeChangeBackground", "typeMoveModel", "typeChangeVTSModel",
    "typeReloadMicrophone", "typeMoveItem", "typeAnimationEventTrigger"};

// QString copies of the language names, so that they can go straight into data rows and be
// compared with Translator::cur().
const QString zh = kLanguageChinese.toString();
const QString en = kLanguageEnglish.toString();
const QString ja = kLanguageJapanese.toString();

// Literal keys passed to a lookup: t("key"), tr.t(u"key"), textIn(lang, u"key"),
// Texts.t("key", Texts.lang).
QStringList usedKeys(const QString &source) {
    // The word boundary before t keeps out names that only end in t, such as set( and at(, while
    // the dot in Texts.t( and tr.t( counts as a boundary. The first argument of textIn may hold no
    // comma or parenthesis, so textIn(lang, u"y") gives y. The key may follow u or QStringLiteral(
    // and must be free of quotes and backslashes. The raw string needs its own delimiter because
    // the pattern contains a parenthesis followed by a quote.
    static const QRegularExpression use(QStringLiteral(
        R"re(\b(?:t\(|textIn\([^,()]+,)\s*(?:u|QStringLiteral\(\s*)?"([^"\\]*)")re"));
    QStringList keys;
    // Keys come out in source order and repeated ones stay, because the source scan counts uses.
    for (auto it = use.globalMatch(source); it.hasNext();)
        keys << it.next().captured(1);
    return keys;
}

// QML lookups without the language argument: such a binding would never update.
QStringList untrackedQmlLookups(const QString &source) {
    // Matches only where the closing parenthesis follows the literal. Texts.t("menuT") is caught,
    // while Texts.t("search", Texts.lang) has a comma in that place and is not.
    static const QRegularExpression bare(QStringLiteral(R"re(\bTexts\.t\(\s*"([^"\\]*)"\s*\))re"));
    QStringList keys;
    for (auto it = bare.globalMatch(source); it.hasNext();)
        keys << it.next().captured(1);
    return keys;
}

bool hasKana(const QString &s) {
    // U+3040 to U+30FF spans the Hiragana and Katakana blocks. Kanji lie outside it, so characters
    // shared by Chinese and Japanese do not count.
    return std::any_of(s.begin(), s.end(),
                       [](QChar c) { return c >= u'\u3040' && c <= u'\u30ff'; });
}

} // namespace

// A failed check ends only the current row, and the rows after it still run. Many rows quote table
// texts literally, so rewording such a text means changing it here as well.
class TextsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tableHoldsExactlyTheInterfaceKeys() {
        QStringList keys;
        for (const TextRow &row : textTable())
            keys << QString::fromUtf8(row.key);
        // A second check on edits: a key added to or dropped from both lists still fails until
        // this number follows.
        QCOMPARE(keys.size(), 224);
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size()); // no key twice
        // Sorted copies are compared, so the order of the rows in the table is free.
        QStringList expected = kExpectedKeys;
        expected.sort();
        keys.sort();
        QCOMPARE(keys, expected);
    }

    // Every key has a real text in each language: nothing empty, nothing left to fill in,
    // no English copied into the other columns, no Japanese kana in the Chinese column and no
    // simplified characters among the traditional ones.
    void everyLanguageHasEveryText() {
        // Simplified characters whose traditional counterparts look different. The list is a
        // selection and not the whole set. It includes 后, which is also a traditional character of
        // its own but is not accepted in this table.
        const QString simplifiedOnly = QStringLiteral("设显线连组键热载择删标认动画这时开关击后复"
                                                      "还无变换触发声环钮单项图传败档确请启将为们个"
                                                      "与态览视实应");
        // Texts that are the same in both languages on purpose.
        const QSet<QString> sameAsEnglish = {QStringLiteral("zh:portLabel")};
        for (const TextRow &row : textTable()) {
            const QString key = QString::fromUtf8(row.key);
            // The order Chinese, English, Japanese fixes the indexes 0, 1 and 2 used below.
            const QString texts[] = {QString::fromUtf8(row.zh), QString::fromUtf8(row.en),
                                     QString::fromUtf8(row.ja)};
            for (const QString &text : texts) {
                // Trimming makes a text of nothing but blanks count as empty.
                QVERIFY2(!text.trimmed().isEmpty(), qPrintable(key));
                QVERIFY2(!text.contains(QStringLiteral("TODO"), Qt::CaseInsensitive),
                         qPrintable(key));
            }
            // Equal texts pass only with an entry made of the column prefix and the key. The entry
            // zh:portLabel lets the Chinese column keep the English word, while the Japanese one
            // still needs its own.
            QVERIFY2(texts[0] != texts[1] || sameAsEnglish.contains("zh:" + key), qPrintable(key));
            QVERIFY2(texts[2] != texts[1] || sameAsEnglish.contains("ja:" + key), qPrintable(key));
            QVERIFY2(!hasKana(texts[0]), qPrintable(key));
            // Goes through the text by UTF-16 units, which is enough because the listed characters
            // each fit in one.
            for (QChar c : texts[0])
                QVERIFY2(!simplifiedOnly.contains(c), qPrintable(key + ": " + c));
        }
    }

    // There are two separate fallbacks. An unknown language reads the English text, and an unknown
    // key comes back as the key itself, as the rows for Chinese and Klingon both show.
    void lookupFallsBack_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("English") << en << "trayQuit"
                                 << "Quit";
        QTest::newRow("Chinese") << zh << "stLost"
                                 << "已斷線";
        QTest::newRow("Japanese") << ja << "trayShow"
                                  << "ウィンドウを表示";
        QTest::newRow("unknown language -> English") << "Klingon"
                                                     << "trayExpand"
                                                     << "Expand window";
        QTest::newRow("empty language -> English") << ""
                                                   << "newComboName"
                                                   << "New Combo";
        QTest::newRow("language names are exact") << "english"
                                                  << "trayQuit"
                                                  << "Quit";
        QTest::newRow("unknown key -> key") << zh << "noSuchKey"
                                            << "noSuchKey";
        QTest::newRow("unknown both -> key") << "Klingon"
                                             << "noSuchKey"
                                             << "noSuchKey";
    }
    // Asks both the free function and a Translator for the same text, so the two routes cannot
    // drift apart.
    void lookupFallsBack() {
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(textIn(language, key), expected);
        Translator tr;
        // The fallback happens at lookup and not when the language is set, so cur() still reports
        // Klingon while t() answers in English.
        tr.use(language);
        QCOMPARE(tr.cur(), language); // any string is kept as given
        QCOMPARE(tr.t(key), expected);
    }

    void translatorStartsInEnglishAndSignalsChanges() {
        Translator tr;
        QCOMPARE(tr.cur(), en);
        QCOMPARE(tr.t(u"trayShow"), QStringLiteral("Show window"));
        // Attached before the first change: the switch to Japanese is signal one, the repeat adds
        // none, and the return to English is signal two.
        QSignalSpy spy(&tr, &Translator::languageChanged);
        tr.use(ja);
        tr.use(ja); // unchanged: no second signal
        QCOMPARE(spy.size(), 1);
        // The signal carries the new language as its argument.
        QCOMPARE(spy.at(0).at(0).toString(), ja);
        QCOMPARE(tr.t(u"trayShow"), QStringLiteral("ウィンドウを表示"));
        tr.use(en);
        QCOMPARE(spy.size(), 2);
        QCOMPARE(languageNames(), QStringList({en, zh, ja})); // gear menu order
    }

    // A type name without a label comes back unchanged, so the interface has something to show for
    // a type the table lacks.
    void hotkeyTypeLabels_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first") << "ToggleExpression" << en << "Toggle Expression";
        QTest::newRow("last") << "AnimationEventTrigger" << ja << "アニメーションイベント";
        QTest::newRow("Chinese") << "ToggleItemScene" << zh << "物件 / 貼紙";
        QTest::newRow("unknown type stays raw") << "SomeFutureType" << zh << "SomeFutureType";
        QTest::newRow("case matters") << "toggleexpression" << en << "toggleexpression";
        // typeLabel is a real key of the table, so simply joining "type" and "Label" would return
        // the text of a field. The name must stay raw instead.
        QTest::newRow("the type field's label is no type") << "Label" << en << "Label";
    }
    void hotkeyTypeLabels() {
        QFETCH(QString, type);
        QFETCH(QString, language);
        QFETCH(QString, expected);
        QCOMPARE(hotkeyTypeLabel(language, type), expected);
    }

    // Each of the fourteen type keys is reached from its type, and nothing else is.
    void hotkeyTypeMapCoversTheTypeKeys() {
        int mapped = 0;
        for (const TextRow &row : textTable()) {
            const QString key = QString::fromUtf8(row.key);
            // typeLabel shares the prefix but belongs to a field, so it is kept out of the count.
            if (!key.startsWith(u"type") || key == u"typeLabel")
                continue;
            // mid(4) drops the four letters of "type": typeMoveItem gives MoveItem, which must map
            // back to typeMoveItem.
            QCOMPARE(hotkeyTypeKey(key.mid(4)), key);
            ++mapped;
        }
        // Without the count the loop would also pass on a table that has no type keys at all.
        QCOMPARE(mapped, 14);
        // An empty type has no key, and the bare prefix must not come back for it.
        QCOMPARE(hotkeyTypeKey(u""), QString());
    }

    // One table serves several functions. The kind picks the function, and arg holds its input as
    // text, which is turned into a number where the function takes one. The hint needs no input,
    // so its arg stays empty.
    void composedTexts_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("arg");
        QTest::addColumn<QString>("expected");
        QTest::newRow("delete en, name cut at first space") << "delete" << en << "Big Smile Wink"
                                                            << "Delete \"Big\"?";
        QTest::newRow("delete zh") << "delete" << zh << "Big Smile"
                                   << "確定要刪除「Big」嗎？";
        QTest::newRow("delete ja, no space") << "delete" << ja << "笑顔"
                                             << "「笑顔」を削除しますか？";
        QTest::newRow("delete, unknown language") << "delete"
                                                  << "fr"
                                                  << "Wink"
                                                  << "Delete \"Wink\"?";
        QTest::newRow("count en") << "buttons" << en << "3"
                                  << "3 buttons active";
        QTest::newRow("count zh") << "buttons" << zh << "12"
                                  << "12 個按鈕啟動中";
        QTest::newRow("count zero ja") << "buttons" << ja << "0"
                                       << "0 個がアクティブ";
        QTest::newRow("steps zh") << "steps" << zh << "5"
                                  << "5 步";
        // The unit text does not change with the number, so one step reads like many.
        QTest::newRow("steps en") << "steps" << en << "1"
                                  << "1 Steps";
        QTest::newRow("keys label") << "keys" << en << "3"
                                    << "Keys (3)";
        QTest::newRow("port en") << "port" << en << "8002"
                                 << "Port 8002";
        // The Chinese label keeps the English word, matching the exception for portLabel in
        // everyLanguageHasEveryText().
        QTest::newRow("port zh") << "port" << zh << "8003"
                                 << "Port 8003";
        QTest::newRow("port ja") << "port" << ja << "9001"
                                 << "ポート 9001";
        QTest::newRow("hint en") << "hint" << en << ""
                                 << "Double-click to return to full view";
        QTest::newRow("hint ja") << "hint" << ja << ""
                                 << "ダブルクリックで完全表示に戻る";
        QTest::newRow("hint zh") << "hint" << zh << ""
                                 << "雙擊返回完整介面";
        // Unlike textIn(), which falls back to English, the compact hint reads Chinese for a
        // language it does not know.
        QTest::newRow("hint other -> zh") << "hint"
                                          << "Klingon"
                                          << ""
                                          << "雙擊返回完整介面";
        QTest::newRow("status known") << "status" << ja << "awaitingAuth"
                                      << "認証中";
        QTest::newRow("status lost") << "status" << en << "disconnected"
                                     << "Disconnected";
        QTest::newRow("status denied") << "status" << en << "denied"
                                       << "Access denied";
        // A status without a label is shown under its own name, just like an unknown hotkey type.
        QTest::newRow("status unknown stays raw") << "status" << zh << "paused"
                                                  << "paused";
    }
    void composedTexts() {
        QFETCH(QString, kind);
        QFETCH(QString, language);
        QFETCH(QString, arg);
        QFETCH(QString, expected);
        QString actual;
        // The text key of the unit is supplied here and not in the rows. The row "buttons" with 12
        // in Chinese calls countWithUnit() with btnsActive and reads 12 個按鈕啟動中.
        if (kind == "delete")
            actual = deleteQuestion(language, arg);
        else if (kind == "buttons")
            actual = countWithUnit(language, arg.toLongLong(), u"btnsActive");
        else if (kind == "steps")
            actual = countWithUnit(language, arg.toLongLong(), u"stepUnit");
        else if (kind == "keys")
            actual = labelWithCount(language, u"keysCount", arg.toLongLong());
        else if (kind == "port")
            actual = newInstanceLabel(language, arg.toInt());
        else if (kind == "hint")
            actual = compactHint(language);
        else if (kind == "status")
            actual = sessionStatusLabel(language, arg);
        else
            QFAIL(qPrintable("unknown kind " + kind));
        // QFAIL returns from the slot, so a misspelt kind cannot get here with an empty text.
        QCOMPARE(actual, expected);
    }

    // The cut is at the first plain space and nothing is trimmed before it. A leading space
    // therefore leaves an empty word, and a tab stays inside the word.
    void firstWord_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two words") << "Hiyori Momose"
                                   << "Hiyori";
        QTest::newRow("one word") << "Hiyori"
                                  << "Hiyori";
        QTest::newRow("leading space") << " Hiyori"
                                       << "";
        QTest::newRow("other blanks do not cut") << "Big\tSmile"
                                                 << "Big\tSmile";
        QTest::newRow("empty") << ""
                               << "";
    }
    void firstWord() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The namespace is needed, because inside the class the plain name finds this slot and not
        // the free function.
        QCOMPARE(kumopad::firstWord(text), expected);
    }

    // Tests the helpers themselves, because a pattern that finds too little would let the source
    // scan below pass without checking much.
    void keyScannerFindsLiteralUses_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("untracked");
        QTest::newRow("qml tracked")
            << R"(text: Texts.t("search", Texts.lang))" << QStringList{"search"} << QStringList{};
        // An untracked use is found by both helpers: its key is checked like the others, and the
        // missing language is reported on top.
        QTest::newRow("qml untracked")
            << R"(text: Texts.t( "menuT" ))" << QStringList{"menuT"} << QStringList{"menuT"};
        QTest::newRow("c++ forms")
            << R"(tr.t(u"trayShow") + t(QStringLiteral("trayQuit")) + textIn(lang, u"y") + t("x"))"
            << QStringList{"trayShow", "trayQuit", "y", "x"} << QStringList{};
        // A key held in a variable cannot be read from the source text, so it gives no entry. The
        // calls to set, at and qsTr show that a similar ending is not enough.
        QTest::newRow("dynamic keys and other calls are not uses")
            << R"(Texts.t(key, Texts.lang); set("a"); list.at("b"); qsTr("c"))" << QStringList{}
            << QStringList{};
    }
    void keyScannerFindsLiteralUses() {
        QFETCH(QString, source);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, untracked);
        QCOMPARE(usedKeys(source), keys);
        QCOMPARE(untrackedQmlLookups(source), untracked);
    }

    // Every literal key used anywhere in the sources is in the table, and every QML lookup
    // passes the language so that its binding follows language changes.
    void sourcesUseOnlyKnownKeys() {
        // QFINDTESTDATA gives an empty string when the folder is not found, and cleanPath() keeps
        // it empty, which the next check relies on.
        const QString srcDir = QDir::cleanPath(QFINDTESTDATA("../../src"));
        QVERIFY2(!srcDir.isEmpty(), "source folder not found");
        // Keys are looked up in the expected list, which tableHoldsExactlyTheInterfaceKeys() ties
        // to the table.
        const QSet<QString> known(kExpectedKeys.begin(), kExpectedKeys.end());
        // Problems are collected and reported together, so one run shows them all.
        QStringList problems;
        int files = 0, uses = 0;
        // Walks src with its subfolders. The tests lie outside it, so the made-up keys in this
        // file are not scanned.
        QDirIterator it(srcDir, {"*.qml", "*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            const QString source = QString::fromUtf8(file.readAll());
            ++files;
            const QStringList keys = usedKeys(source);
            uses += keys.size();
            for (const QString &key : keys) {
                // textIn() returns the key itself when the table has no row for it, so this also
                // catches a key that is expected but not in the table. It follows that a key used
                // in the sources must not have an English text equal to its own name.
                if (!known.contains(key) || textIn(en, key) == key)
                    problems << path + ": unknown text key " + key;
            }
            // Only QML has bindings that must be evaluated again, so C++ lookups without a
            // language are fine here.
            if (path.endsWith(u".qml")) {
                for (const QString &key : untrackedQmlLookups(source))
                    problems << path + ": Texts.t(\"" + key + "\") without Texts.lang";
            }
        }
        // A scan that read nothing would find no problems either, so it must have seen files and
        // uses.
        QVERIFY(files > 0 && uses > 0);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }

    // Works on the shared instance, because that is the one the Texts object in QML follows.
    void qmlBindingsFollowTheLanguage() {
        Translator &tr = Translator::instance();
        // Remembered for the end of the test, since the shared instance outlives it.
        const QString before = tr.cur();
        tr.use(en);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        // Each lookup takes Texts.lang as an argument. Reading that property while a binding is
        // evaluated makes the engine record it as a dependency, so a change of language runs the
        // binding again.
        component.setData(R"(
            import QtQuick
            import Kumopad
            QtObject {
                property string show: Texts.t("trayShow", Texts.lang)
                property string ask: Texts.deleteQuestion("Big Smile", Texts.lang)
                property string type: Texts.typeLabel("MoveModel", Texts.lang)
                property string count: Texts.countWithUnit(2, "btnsActive", Texts.lang)
                property string hint: Texts.compactHint(Texts.lang)
                property int languages: Texts.languages.length
            })",
                          QUrl());
        // Declared after the engine and the component, so the object is destroyed before them.
        // create() returns null on a QML error, and the next check then prints the reason.
        std::unique_ptr<QObject> obj(component.create());
        QVERIFY2(obj, qPrintable(component.errorString()));
        QCOMPARE(obj->property("show").toString(), QStringLiteral("Show window"));
        QCOMPARE(obj->property("ask").toString(), QStringLiteral("Delete \"Big\"?"));
        QCOMPARE(obj->property("languages").toInt(), 3);

        // Re-evaluated at once, without returning to the event loop.
        tr.use(ja);
        QCOMPARE(obj->property("show").toString(), QStringLiteral("ウィンドウを表示"));
        QCOMPARE(obj->property("ask").toString(), QStringLiteral("「Big」を削除しますか？"));
        QCOMPARE(obj->property("type").toString(), QStringLiteral("モデルを移動"));
        QCOMPARE(obj->property("count").toString(), QStringLiteral("2 個がアクティブ"));
        QCOMPARE(obj->property("hint").toString(),
                 QStringLiteral("ダブルクリックで完全表示に戻る"));

        // An unknown language splits the texts: the lookup falls back to English and the hint to
        // Chinese, the same as in the C++ tests above.
        tr.use(QStringLiteral("Klingon"));
        QCOMPARE(obj->property("show").toString(), QStringLiteral("Show window"));
        QCOMPARE(obj->property("hint").toString(), QStringLiteral("雙擊返回完整介面"));
        tr.use(before);
    }
};

KUMOPAD_TEST(TextsTest)
#include "tst_texts.moc"
