// A store whose profile rows were damaged on disk (cut off, not JSON, nested beyond reason, bytes
// after the value) still gives one record: what loadConfig reads and what an export takes are the
// same, and valid JSON.

#include "storage/configstore.h"
#include "storage/kvstore.h"

#include "testmain.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kumopad;

class DamagedRowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void damagedProfileRowIsLeftOutEverywhere_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("profiles");
        const QString goodOnly = QStringLiteral(R"({"good":{"pinned":["g"]}})");
        QTest::newRow("cut off") << QStringLiteral("{\"pinned\":[\"a\"") << goodOnly;
        QTest::newRow("not JSON") << QStringLiteral("garbage") << goodOnly;
        QTest::newRow("empty") << QString() << goodOnly;
        QTest::newRow("nested 100000 deep")
            << QStringLiteral("{\"pinned\":") + QString(100'000, u'[') + QString(100'000, u']') +
                   QStringLiteral("}")
            << goodOnly;
        // The reader stops at a NUL, so the value before it is taken; the export must not
        // carry the NUL into its own text.
        QTest::newRow("NUL after the value")
            << QStringLiteral("{\"pinned\":[\"b\"]}") + QChar(0) + QChar(0)
            << QStringLiteral(R"({"good":{"pinned":["g"]},"bad":{"pinned":["b"]}})");
    }
    void damagedProfileRowIsLeftOutEverywhere() {
        QFETCH(QString, damage);
        QFETCH(QString, profiles);
        QTemporaryDir dir;
        auto kv = KvStore::open(dir.filePath("kumopad.sqlite3"));
        QVERIFY(kv);
        ConfigStore config(*kv);
        config.putModelProfile("good", Json{{"pinned", Json::array({"g"})}});
        config.putModelProfile("bad", Json{{"pinned", Json::array({"b"})}});
        const QString row = QString::fromLatin1(ConfigStore::configKey) + "/profile/bad";
        QVERIFY(kv->get(row)); // the profiles are kept in rows of their own
        QVERIFY(kv->put(row, damage));

        const Json loaded = config.loadConfig();
        QCOMPARE(dumpQt(loaded["modelProfiles"]), profiles);
        const auto text = config.storedConfigText();
        QVERIFY(text);
        const auto exported = parseJson(*text);
        QVERIFY2(exported, qPrintable(*text));
        QCOMPARE(dumpQt(ConfigStore::overlay(ConfigStore::defaults(), *exported)), dumpQt(loaded));
    }
};

KUMOPAD_TEST(DamagedRowsTest)
#include "tst_damagedrows.moc"
