// Uploaded pictures are kept in rows of their own, beside the profile row that names their place.
// These tests check that the record read whole stays exactly what was written, that a save
// writes only the pictures that changed, that earlier layouts are read and moved on, and that
// the copy of the stored rows the configuration store keeps is never trusted after another
// writer.

#include "storage/configstore.h"
#include "storage/kvstore.h"
#include "storage/records.h"

#include "storefixture.h"
#include "testmain.h"

#include <QCryptographicHash>
#include <QMap>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace kumopad;
using kumopad::testing::TempStore;

namespace {

const QString kMain = QStringLiteral("vts-multi-controller-config");
const QString kPictures = kMain + QStringLiteral("/picture/");

// An uploaded picture; `letter` and `length` make each one different.
std::string picture(char letter, std::size_t length = 3000) {
    return "img:data:image/png;base64," + std::string(length, letter);
}

Json meta(const std::string &icon, bool enabled = false) {
    return HotkeyMeta::fromJson(Json{{"enabled", enabled}, {"icon", icon}}).toJson();
}

// A profile in the form the state container writes, pictures in every place one can be.
Json fullProfile() {
    Json p = ModelProfile{}.toJson();
    p["hotkey_meta"] = Json{{"h~1", meta(picture('a'))},
                            {"h/2", meta(picture('b'))},
                            {"h3", meta("star")},
                            {"h4", meta("img:data:image/png;base64,c2hvcnQ=")}};
    p["combos"] =
        Json::array({Combo::fromJson(Json{{"id", "c1"}, {"icon", picture('c')}}).toJson()});
    p["schedules"] = Json::array(
        {Schedule::fromJson(Json{{"id", "s1"}, {"icon", picture('d')}, {"steps", Json::array()}})
             .toJson()});
    p["permaLoop"] = Schedule::fromJson(Json{{"id", "__perma"}, {"icon", picture('e')}}).toJson();
    p["zzFuture"] = Json::array({picture('f'), 1});
    return p;
}

// A small profile of three hotkeys, two with pictures.
Json smallProfile() {
    Json p = ModelProfile{}.toJson();
    p["hotkey_meta"] =
        Json{{"h1", meta(picture('a'))}, {"h2", meta(picture('b'))}, {"h3", meta("star")}};
    return p;
}

Json recordWith(const Json &profiles) {
    Json r = ConfigStore::defaults();
    r["modelProfiles"] = profiles;
    return r;
}

// Every row of the record, named by what follows the main key ("" for the main row).
QMap<QString, QString> recordRows(KvStore &kv) {
    QMap<QString, QString> rows;
    for (const QString &k : kv.keys(kMain))
        rows[k.mid(kMain.size())] = kv.get(k).value_or(QString());
    return rows;
}

// Rows inserted, updated or deleted on the store's connection since it was opened.
qint64 rowsWritten(KvStore &kv) {
    QSqlQuery q(QSqlDatabase::database(kv.connectionName(), false));
    return q.exec(QStringLiteral("SELECT total_changes()")) && q.next() ? q.value(0).toLongLong()
                                                                        : -1;
}

QStringList changedRows(const QMap<QString, QString> &before, const QMap<QString, QString> &after) {
    QStringList out;
    for (const QString &name : QStringList(before.keys()) + after.keys())
        if (before.value(name, "<none>") != after.value(name, "<none>") && !out.contains(name))
            out << name;
    out.sort();
    return out;
}

bool put(ConfigStore &config, const QString &how, const QString &modelId, const Json &profile) {
    return how == "typed" ? config.putModelProfile(modelId, ModelProfile::fromJson(profile))
                          : config.putModelProfile(modelId, profile);
}

// The record as a fresh connection reads it, so nothing kept in memory takes part.
std::optional<QString> freshText(const QString &path) {
    auto kv = KvStore::open(path);
    return kv ? ConfigStore(*kv).storedConfigText() : std::nullopt;
}

QString fingerprint(const QString &text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Stores `record` the way the previous version kept its rows: the profiles in rows of their
// own with their pictures inline.
void writeProfileRowsOfEarlierVersion(KvStore &kv, const Json &record) {
    Json main = record;
    main["modelProfiles"] = Json::object();
    const QString mainText = dumpQt(main);
    Json ids = Json::array();
    for (const auto &[id, profile] : record["modelProfiles"].items()) {
        ids.push_back(id);
        kv.put(kMain + "/profile/" + toQt(id), dumpQt(profile));
    }
    kv.put(kMain, mainText);
    kv.put(kMain + "/profiles", dumpQt(Json{{"main", toStd(fingerprint(mainText))}, {"ids", ids}}));
}

} // namespace

class PictureRowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Whichever write stored them, the pictures come back in their places: the record read
    // whole, a single profile and the export text are exactly what was written, and an export
    // imported into another store exports the same text again.
    void picturesRoundTripExactly_data() {
        QTest::addColumn<QString>("write");
        QTest::newRow("whole record") << "save";
        QTest::newRow("profile as JSON") << "json";
        QTest::newRow("profile from the state") << "typed";
    }
    void picturesRoundTripExactly() {
        QFETCH(QString, write);
        const Json profile = fullProfile();
        const Json second = smallProfile();
        const Json record = recordWith(Json{{"m/1", profile}, {"m%2", second}});
        TempStore store;
        QVERIFY(store.kv);
        if (write == "save") {
            QVERIFY(store.config.saveConfig(record));
        } else {
            QVERIFY(put(store.config, write, "m/1", profile));
            QVERIFY(put(store.config, write, "m%2", second));
        }

        const QString expected = dumpQt(record);
        QCOMPARE(store.raw(), std::optional<QString>(expected));
        QCOMPARE(freshText(store.path), std::optional<QString>(expected));
        QCOMPARE_JSON(store.config.loadConfig(), record);
        QCOMPARE_JSON(store.config.getModelProfile("m/1").value_or(Json()), profile);

        // Six pictures of the first model in rows of their own (the short one stays inline),
        // keyed by model and place; the profile row holds none of them.
        const QStringList rows = store.kv->keys(kPictures + "m%2F1/");
        QCOMPARE(rows.size(), 6);
        QVERIFY(rows.contains(kPictures + "m%2F1/hotkey_meta/h~01/icon"));
        QVERIFY(rows.contains(kPictures + "m%2F1/hotkey_meta/h~12/icon"));
        QCOMPARE(store.kv->keys(kPictures + "m%252/").size(), 2);
        const QString row = *store.kv->get(kMain + "/profile/m/1");
        QVERIFY2(row.size() < 2000, qPrintable(row));
        QVERIFY(row.contains("c2hvcnQ="));

        TempStore other;
        QVERIFY(other.kv);
        QVERIFY(other.config.saveConfig(
            ConfigStore::overlay(ConfigStore::defaults(), *parseJson(expected))));
        QCOMPARE(other.raw(), std::optional<QString>(expected));
    }

    // A save writes the rows whose part changed, nothing more (an unchanged picture is not
    // written again): a changed picture only its own
    // row, a removed one is deleted with the profile row that named it.
    void saveWritesOnlyWhatChanged_data() {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("changed");
        const QString row = "/profile/m";
        const QString h1 = "/picture/m/hotkey_meta/h1/icon";
        const QList<std::pair<const char *, QStringList>> cases = {
            {"same profile again", {}},
            {"hotkey switched on", {row}},
            {"picture changed", {h1}},
            {"picture replaced by an icon", {row, "/picture/m/hotkey_meta/h2/icon"}},
            {"picture added", {row, "/picture/m/hotkey_meta/h3/icon"}},
            {"hotkey gone", {row, h1}},
        };
        for (const char *write : {"typed", "json"})
            for (const auto &[change, changed] : cases)
                QTest::addRow("%s, %s", write, change) << write << change << changed;
    }
    void saveWritesOnlyWhatChanged() {
        QFETCH(QString, write);
        QFETCH(QString, change);
        QFETCH(QStringList, changed);
        TempStore store;
        QVERIFY(store.kv);
        QVERIFY(put(store.config, write, "m", smallProfile()));
        const auto before = recordRows(*store.kv);
        const qint64 writtenBefore = rowsWritten(*store.kv);

        Json next = smallProfile();
        Json &hotkeys = next["hotkey_meta"];
        if (change == "hotkey switched on")
            hotkeys["h3"]["enabled"] = true;
        else if (change == "picture changed")
            hotkeys["h1"]["icon"] = picture('z');
        else if (change == "picture replaced by an icon")
            hotkeys["h2"]["icon"] = "star";
        else if (change == "picture added")
            hotkeys["h3"]["icon"] = picture('y');
        else if (change == "hotkey gone")
            hotkeys.erase("h1");
        QVERIFY(put(store.config, write, "m", next));

        changed.sort();
        QCOMPARE(changedRows(before, recordRows(*store.kv)), changed);
        // Nothing else was written, not even with the same text again.
        QCOMPARE(rowsWritten(*store.kv) - writtenBefore, qint64(changed.size()));
        QCOMPARE_JSON(store.config.getModelProfile("m").value_or(Json()), next);
        QCOMPARE(freshText(store.path), std::optional<QString>(dumpQt(recordWith({{"m", next}}))));
    }

    // Stores of earlier versions, with the pictures inline (the whole record in one row, or
    // each profile in a row of its own), read as they are; the first write of a profile moves
    // its pictures into rows, and a profile not written yet still reads as it was.
    void earlierLayoutsMoveOn_data() {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("operation");
        for (const char *layout : {"single row", "profile rows"})
            for (const char *operation : {"put", "merge", "remove"})
                QTest::addRow("%s, %s", layout, operation) << layout << operation;
    }
    void earlierLayoutsMoveOn() {
        QFETCH(QString, layout);
        QFETCH(QString, operation);
        Json record = recordWith(Json{{"a", smallProfile()}, {"b", fullProfile()}});
        record["zz"] = 1;
        TempStore store;
        QVERIFY(store.kv);
        if (layout == "single row")
            store.setRaw(dumpQt(record));
        else
            writeProfileRowsOfEarlierVersion(*store.kv, record);
        QCOMPARE(store.raw(), std::optional<QString>(dumpQt(record)));
        QCOMPARE_JSON(store.config.getModelProfile("b").value_or(Json()), fullProfile());
        QVERIFY(store.kv->keys(kPictures).isEmpty());

        Json expected = record;
        if (operation == "put") {
            Json a = smallProfile();
            a["hotkey_meta"]["h1"]["icon"] = picture('q');
            QVERIFY(store.config.putModelProfile("a", ModelProfile::fromJson(a)));
            expected["modelProfiles"]["a"] = a;
        } else if (operation == "merge") {
            QVERIFY(store.config.mergeConfig(Json{{"theme", "dark"}}));
            expected["theme"] = "dark";
        } else {
            store.config.removeModelProfile(QStringLiteral("a"));
            expected["modelProfiles"].erase("a");
        }
        QCOMPARE(freshText(store.path), std::optional<QString>(dumpQt(expected)));
        QCOMPARE_JSON(store.config.loadConfig(), expected);
        // The profile written (or, from the single row, every profile) has its pictures in rows.
        const int aPictures = operation == "remove"                            ? 0
                              : (operation == "put" || layout == "single row") ? 2
                                                                               : 0;
        const int bPictures = layout == "single row" ? 6 : 0;
        QCOMPARE(store.kv->keys(kPictures + "a/").size(), aPictures);
        QCOMPARE(store.kv->keys(kPictures + "b/").size(), bPictures);
    }

    // Another writer (another connection to the file, or another configuration store on the
    // same one) makes the kept copy stale: reads show its change, and later writes build on it
    // rather than on what was kept.
    void staleCopyIsDroppedAndReadAfresh_data() {
        QTest::addColumn<bool>("otherConnection");
        QTest::addColumn<QString>("change");
        for (bool other : {true, false})
            for (const char *change : {"picture", "new profile", "setting"})
                QTest::addRow("%s, %s", other ? "other connection" : "same connection", change)
                    << other << change;
    }
    void staleCopyIsDroppedAndReadAfresh() {
        QFETCH(bool, otherConnection);
        QFETCH(QString, change);
        TempStore store;
        QVERIFY(store.kv);
        const Json mine = smallProfile();
        QVERIFY(put(store.config, "typed", "m", mine));
        QCOMPARE_JSON(store.config.getModelProfile("m").value_or(Json()), mine);

        auto otherKv = otherConnection ? KvStore::open(store.path) : nullptr;
        ConfigStore other(otherConnection ? *otherKv : *store.kv);
        Json theirs = mine;
        theirs["hotkey_meta"]["h1"]["icon"] = picture('x');
        Json expected = recordWith(Json{{"m", mine}});
        if (change == "picture") {
            QVERIFY(put(other, "typed", "m", theirs));
            QCOMPARE_JSON(store.config.getModelProfile("m").value_or(Json()), theirs);
        } else if (change == "new profile") {
            QVERIFY(put(other, "typed", "n", theirs));
            QCOMPARE_JSON(store.config.getModelProfile("n").value_or(Json()), theirs);
            expected["modelProfiles"]["n"] = theirs;
        } else {
            QVERIFY(other.mergeConfig(Json{{"theme", "dark"}}));
            QCOMPARE(store.config.loadConfig()["theme"].get<std::string>(), "dark");
            expected["theme"] = "dark";
        }

        // The same profile saved again must store its own picture, whatever was kept.
        QVERIFY(put(store.config, "typed", "m", mine));
        QVERIFY(store.config.mergeConfig(Json{{"language", "English"}}));
        expected["language"] = "English";
        QCOMPARE(freshText(store.path), std::optional<QString>(dumpQt(expected)));
    }

    // A refused save leaves the kept copy as the store is: the same save tried again writes
    // everything it failed to write.
    void refusedSaveIsWrittenWholeNextTime() {
        TempStore store;
        QVERIFY(store.kv);
        QVERIFY(put(store.config, "typed", "m", smallProfile()));
        const auto before = store.raw();
        Json next = smallProfile();
        next["hotkey_meta"]["h1"]["icon"] = picture('r', 400'000);
        next["hotkey_meta"]["h3"]["enabled"] = true;

        kumopad::testing::setGrowthBlocked(*store.kv, true);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^writing .* refused"));
        QVERIFY(!put(store.config, "typed", "m", next));
        QCOMPARE(store.raw(), before);
        QCOMPARE(freshText(store.path), before);

        kumopad::testing::setGrowthBlocked(*store.kv, false);
        QVERIFY(put(store.config, "typed", "m", next));
        QCOMPARE(freshText(store.path), std::optional<QString>(dumpQt(recordWith({{"m", next}}))));
    }
};

KUMOPAD_TEST(PictureRowsTest)
#include "tst_picturerows.moc"
