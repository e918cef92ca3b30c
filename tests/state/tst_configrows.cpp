#include "state/configstore.h"
#include "state/kvstore.h"

#include "storefixture.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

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

// The record the killed child writes for a sequence number: the number in the main row and in
// every profile, a profile set that changes from write to write (rows appear and go) and
// payloads whose sizes follow from the number, so parts of two writes cannot pass as one.
Json rowsRecord(qint64 seq) {
    Json profiles = Json::object();
    for (int k = 0; k < 1 + seq % 3; ++k)
        profiles["m" + std::to_string(k)] = Json{
            {"seq", seq},
            {"pad", std::string(40'000 + k * 1'000 + (seq % 5) * 7'000, char('a' + seq % 26))}};
    return Json{{"seq", seq}, {"modelProfiles", profiles}, {"theme", seq % 2 ? "dark" : "light"}};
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
    qint64 seq = config.loadConfig().value("seq", qint64(0));
    for (int i = 0; i < 5000; ++i) {
#ifdef Q_OS_UNIX
        if (getppid() != args.at(1).toLongLong())
            return 4; // the test is gone: do not write on forever
#endif
        ++seq;
        if (config.saveConfig(rowsRecord(seq))) {
            std::printf("%lld\n", static_cast<long long>(seq));
            std::fflush(stdout);
        }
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

    // A write killed at any moment leaves the main row, the index and the profile rows of one
    // and the same write, and every write that reported success is there.
    void killedWriterLeavesTheRowsAgreeing() {
        QTemporaryDir dir;
        const QString path = dir.filePath("kumopad.sqlite3");
        qint64 lastSeen = 0;
        for (double fraction : {0.0, 0.2, 0.45, 0.7, 0.95}) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("KUMOPAD_TEST_CHILD", "configRowsWriter");
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {path, QString::number(QCoreApplication::applicationPid())});
            QVERIFY(child.waitForStarted());
            constexpr int reportsBeforeKill = 4;
            QElapsedTimer clock;
            qint64 lastAt = 0, committed = 0;
            for (int reports = 0; reports < reportsBeforeKill;) {
                if (!child.canReadLine())
                    QVERIFY2(child.waitForReadyRead(30'000), "the writer reported nothing");
                while (child.canReadLine() && reports < reportsBeforeKill) {
                    committed = child.readLine().trimmed().toLongLong();
                    if (reports++ == 0)
                        clock.start();
                    else
                        lastAt = clock.nsecsElapsed();
                }
            }
            const qint64 perWrite = lastAt / (reportsBeforeKill - 1);
            while (clock.nsecsElapsed() - lastAt < qint64(fraction * double(perWrite))) {
            }
            child.kill(); // SIGKILL: no clean-up, no checkpoint
            QVERIFY(child.waitForFinished());

            auto kv = KvStore::open(path);
            QVERIFY(kv);
            ConfigStore config(*kv);
            const auto text = config.storedConfigText();
            QVERIFY(text);
            const auto record = parseJson(*text);
            QVERIFY2(record, "the stored record is not whole JSON");
            const qint64 seq = record->value("seq", qint64(-1));
            QVERIFY2(seq >= committed, "a committed write was lost");
            QVERIFY(seq > lastSeen);
            QCOMPARE(*text, dumpQt(rowsRecord(seq)));
            QCOMPARE(profileRows(*kv).size(), qsizetype(1 + seq % 3));
            lastSeen = seq;
        }
    }
};

KUMOPAD_TEST(ConfigRowsTest)
#include "tst_configrows.moc"
