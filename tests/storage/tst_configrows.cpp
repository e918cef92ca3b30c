#include "storage/configstore.h"
#include "storage/kvstore.h"
#include "storage/records.h"

#include "killedwriter.h"
#include "storefixture.h"
#include "testmain.h"

#include <QMap>
#include <QTemporaryDir>
#include <QTest>

using namespace kumopad;
using kumopad::testing::TempStore;

// How the record is spread over rows: the main row, the profile index and one row per profile.
// These tests look at the rows themselves; the logical record is what the other store tests
// check.

namespace {

const QString kMain = QStringLiteral("vts-multi-controller-config");
const QString kIndex = kMain + QStringLiteral("/profiles");
const QString kProfilePrefix = kMain + QStringLiteral("/profile/");

Json parsed(const QString &text) { return *parseJson(text); }

QString defaultsWith(const QString &patch) {
    return dumpQt(ConfigStore::overlay(ConfigStore::defaults(), parsed(patch)));
}

QStringList profileRows(KvStore &kv) {
    QStringList ids;
    for (const QString &k : kv.keys(kProfilePrefix))
        ids << k.mid(kProfilePrefix.size());
    return ids;
}

// Every row of the record, named "main", "index" or by model id.
QMap<QString, QString> recordRows(KvStore &kv) {
    QMap<QString, QString> rows;
    for (const QString &k : kv.keys(kMain)) {
        const QString name = k == kMain    ? QStringLiteral("main")
                             : k == kIndex ? QStringLiteral("index")
                                           : k.mid(kProfilePrefix.size());
        rows[name] = kv.get(k).value_or(QString());
    }
    return rows;
}

bool doWrite(ConfigStore &config, const QString &operation, const QString &modelId,
             const QString &argument) {
    if (operation == "put")
        return config.putModelProfile(modelId, parsed(argument));
    if (operation == "merge")
        return config.mergeConfig(parsed(argument));
    if (operation == "save")
        return config.saveConfig(parsed(argument));
    config.removeModelProfile(modelId);
    return true;
}

// What the killed child writes: whole records at even sequence numbers and, in between, one
// profile with its uploaded pictures (as the state container saves it). The number is in the
// main row and in every profile, the profile set and the pictures change from write to write
// (rows appear and go), and payload sizes follow from the number, so parts of two writes cannot
// pass as one.
std::string rowsPicture(qint64 seq, int k, int j) {
    return "img:data:image/png;base64," +
           std::string(std::size_t(1'000 + k * 100 + j * 10 + (seq % 5) * 300),
                       char('A' + seq % 26));
}

Json rowsProfile(qint64 seq, int k) {
    Json p = ModelProfile{}.toJson();
    for (int j = 0; j < 1 + seq % 4; ++j)
        p["hotkey_meta"]["h" + std::to_string(j)] =
            HotkeyMeta::fromJson(Json{{"icon", rowsPicture(seq, k, j)}}).toJson();
    p["seq"] = seq;
    p["pad"] =
        std::string(std::size_t(40'000 + k * 1'000 + (seq % 5) * 7'000), char('a' + seq % 26));
    return p;
}

int rowsProfileCount(qint64 seq) { return 1 + int((seq - seq % 2) % 3); }

Json rowsRecord(qint64 seq) {
    const qint64 whole = seq - seq % 2; // the last whole write
    Json profiles = Json::object();
    for (int k = 0; k < rowsProfileCount(seq); ++k)
        profiles["m" + std::to_string(k)] = rowsProfile(k == 0 ? seq : whole, k);
    return ConfigStore::overlay(
        ConfigStore::defaults(),
        Json{{"seq", whole}, {"modelProfiles", profiles}, {"theme", whole % 4 ? "dark" : "light"}});
}

qint64 rowsSeq(const Json &record) {
    const Json *m0 = member(record["modelProfiles"], "m0");
    return m0 ? m0->value("seq", qint64(0)) : 0;
}

bool writeRows(ConfigStore &config, qint64 seq) {
    if (seq % 2 == 0)
        return config.saveConfig(rowsRecord(seq));
    return config.putModelProfile("m0", ModelProfile::fromJson(rowsProfile(seq, 0)));
}

// Child process: stores records with rising numbers until it is killed, reporting each number
// on stdout once its write has been committed.
int rowsWriter(const QStringList &args) {
    if (args.size() < 2)
        return 2;
    auto kv = KvStore::open(args.at(0));
    if (!kv)
        return 3;
    ConfigStore config(*kv);
    qint64 seq = rowsSeq(config.loadConfig());
    for (int i = 0; i < 5000; ++i) {
        if (kumopad::testing::writerOrphaned(args))
            return 4; // the test is gone: do not write on forever
        ++seq;
        if (writeRows(config, seq))
            kumopad::testing::reportCommitted(seq);
    }
    return 0;
}

} // namespace

KUMOPAD_TEST_CHILD(configRowsWriter, rowsWriter)

class ConfigRowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A store that holds the whole record in one row (as earlier versions wrote it) is read as
    // it is, and the first write of any kind moves the profiles into their own rows.
    void singleRowRecordMovesIntoRows_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("modelId");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("patch"); // the record afterwards, over the defaults
        const QString profiles = R"("modelProfiles":{"a":{"v":1},"b":{"v":[2]}})";
        QTest::newRow("put an existing profile")
            << "put"
            << "b"
            << R"({"v":3})"
            << R"({"theme":"dark","modelProfiles":{"a":{"v":1},"b":{"v":3}},"zz":1})";
        QTest::newRow("put a new profile")
            << "put"
            << "c"
            << R"({})"
            << R"({"theme":"dark","modelProfiles":{"a":{"v":1},"b":{"v":[2]},"c":{}},"zz":1})";
        QTest::newRow("merge a setting")
            << "merge"
            << ""
            << R"({"language":"English"})"
            << QString(R"({"theme":"dark","language":"English",%1,"zz":1})").arg(profiles);
        QTest::newRow("remove a profile")
            << "remove"
            << "a"
            << ""
            << R"({"theme":"dark","modelProfiles":{"b":{"v":[2]}},"zz":1})";
        QTest::newRow("merge other profiles")
            << "merge"
            << ""
            << R"({"modelProfiles":{"x":{"w":0}}})"
            << R"({"theme":"dark","modelProfiles":{"x":{"w":0}},"zz":1})";
    }
    void singleRowRecordMovesIntoRows() {
        QFETCH(QString, operation);
        QFETCH(QString, modelId);
        QFETCH(QString, argument);
        QFETCH(QString, patch);
        TempStore store;
        QVERIFY(store.kv);
        const QString old =
            R"({"zz":1,"modelProfiles":{"a":{"v":1},"b":{"v":[2]}},"theme":"dark"})";
        store.setRaw(old);
        QCOMPARE_JSON(store.config.getModelProfile("b").value_or(Json()), parsed(R"({"v":[2]})"));
        QCOMPARE(store.raw(), std::optional<QString>(old));

        QVERIFY(doWrite(store.config, operation, modelId, argument));

        const QString expected = defaultsWith(patch);
        const Json expectedProfiles = parsed(expected)["modelProfiles"];
        QCOMPARE(store.raw(), std::optional<QString>(expected));
        QCOMPARE(dumpQt(store.config.loadConfig()), expected);
        // The main row keeps the profiles' place; each profile is its own compact row.
        Json main = parsed(*store.kv->get(kMain));
        QCOMPARE_JSON(main["modelProfiles"], Json::object());
        main["modelProfiles"] = expectedProfiles;
        QCOMPARE(dumpQt(main), expected);
        QStringList ids;
        for (auto it = expectedProfiles.begin(); it != expectedProfiles.end(); ++it) {
            ids << toQt(it.key());
            QCOMPARE(store.kv->get(kProfilePrefix + toQt(it.key())),
                     std::optional<QString>(dumpQt(it.value())));
            QCOMPARE_JSON(store.config.getModelProfile(toQt(it.key())).value_or(Json()),
                          it.value());
        }
        ids.sort();
        QCOMPARE(profileRows(*store.kv), ids);
    }

    // Each write touches only the rows whose part of the record it changes.
    void writesTouchOnlyTheirRows_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("modelId");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QStringList>("changed"); // rows that differ afterwards
        QTest::newRow("put an existing profile") << "put"
                                                 << "a"
                                                 << R"({"v":9})" << QStringList{"a"};
        QTest::newRow("put the same profile again") << "put"
                                                    << "a"
                                                    << R"({"v":1})" << QStringList{};
        QTest::newRow("put a new profile") << "put"
                                           << "c"
                                           << R"({"v":3})" << QStringList{"c", "index"};
        QTest::newRow("merge a setting") << "merge"
                                         << ""
                                         << R"({"theme":"dark"})" << QStringList{"index", "main"};
        QTest::newRow("remove a profile") << "remove"
                                          << "a"
                                          << "" << QStringList{"a", "index"};
        QTest::newRow("remove a profile that is not there") << "remove"
                                                            << "q"
                                                            << "" << QStringList{};
    }
    void writesTouchOnlyTheirRows() {
        QFETCH(QString, operation);
        QFETCH(QString, modelId);
        QFETCH(QString, argument);
        QFETCH(QStringList, changed);
        TempStore store;
        QVERIFY(store.kv);
        QVERIFY(store.config.saveConfig(
            parsed(defaultsWith(R"({"modelProfiles":{"a":{"v":1},"b":{"v":2}}})"))));
        const auto before = recordRows(*store.kv);
        QCOMPARE(before.keys(), QStringList({"a", "b", "index", "main"}));

        QVERIFY(doWrite(store.config, operation, modelId, argument));

        const auto after = recordRows(*store.kv);
        QStringList differ;
        for (const QString &name : QStringList(before.keys()) + after.keys())
            if (before.value(name, "<none>") != after.value(name, "<none>") &&
                !differ.contains(name))
                differ << name;
        differ.sort();
        QCOMPARE(differ, changed);
    }

    // A main row written whole by anything else wins over profile rows left from before: they
    // are not read, and the next write removes them.
    void wholeMainRowWinsOverOlderRows() {
        TempStore store;
        QVERIFY(store.kv);
        QVERIFY(store.config.putModelProfile("a", parsed(R"({"v":1})")));
        QVERIFY(store.config.putModelProfile("b", parsed(R"({"v":2})")));
        QCOMPARE(profileRows(*store.kv), QStringList({"a", "b"}));

        const QString whole = R"({"modelProfiles":{"z":{"v":26}},"theme":"dark"})";
        store.setRaw(whole);
        QCOMPARE(store.raw(), std::optional<QString>(whole));
        QVERIFY(!store.config.getModelProfile("a"));
        QCOMPARE_JSON(store.config.loadConfig()["modelProfiles"], parsed(R"({"z":{"v":26}})"));

        QVERIFY(store.config.putModelProfile("b", parsed(R"({"v":3})")));
        QCOMPARE(profileRows(*store.kv), QStringList({"b", "z"}));
        QCOMPARE(store.raw(),
                 std::optional<QString>(defaultsWith(
                     R"({"theme":"dark","modelProfiles":{"z":{"v":26},"b":{"v":3}}})")));
    }

    // A write killed at any moment leaves the main row, the index, the profile rows and the
    // picture rows of one and the same write, and every write that reported success is there.
    void killedWriterLeavesTheRowsAgreeing() {
        QTemporaryDir dir;
        const QString path = dir.filePath("kumopad.sqlite3");
        qint64 lastSeen = 0;
        for (double fraction : {0.0, 0.2, 0.45, 0.7, 0.95}) {
            const auto reported =
                kumopad::testing::killWriterMidWrite("configRowsWriter", path, fraction);
            QVERIFY2(reported, "the writer reported nothing");
            const qint64 committed = *reported;

            auto kv = KvStore::open(path);
            QVERIFY(kv);
            ConfigStore config(*kv);
            const auto text = config.storedConfigText();
            QVERIFY(text);
            const auto record = parseJson(*text);
            QVERIFY2(record, "the stored record is not whole JSON");
            const qint64 seq = rowsSeq(*record);
            QVERIFY2(seq >= committed, "a committed write was lost");
            QVERIFY(seq > lastSeen);
            QCOMPARE(*text, dumpQt(rowsRecord(seq)));
            // No row left over from another write: one per profile and one per picture.
            const int profiles = rowsProfileCount(seq);
            const qint64 whole = seq - seq % 2;
            QCOMPARE(profileRows(*kv).size(), qsizetype(profiles));
            QCOMPARE(kv->keys(kMain + "/picture/").size(),
                     qsizetype(1 + seq % 4 + (profiles - 1) * (1 + whole % 4)));
            lastSeen = seq;
        }
    }
};

KUMOPAD_TEST(ConfigRowsTest)
#include "tst_configrows.moc"
