// A store whose profile rows were damaged on disk (a row that is not JSON) still gives one
// record: what loadConfig reads and what an export takes are the same, and valid JSON.

#include "state/configstore.h"
#include "state/kvstore.h"

#include "testmain.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kumopad;

class DamagedRowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void damagedProfileRowIsLeftOutEverywhere_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("cut off") << QStringLiteral("{\"pinned\":[\"a\"");
        QTest::newRow("not JSON") << QStringLiteral("garbage");
        QTest::newRow("empty") << QString();
    }
    void damagedProfileRowIsLeftOutEverywhere() {
        QFETCH(QString, damage);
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
        QCOMPARE(dumpQt(loaded["modelProfiles"]), QStringLiteral(R"({"good":{"pinned":["g"]}})"));
        const auto text = config.storedConfigText();
        QVERIFY(text);
        const auto exported = parseJson(*text);
        QVERIFY2(exported, qPrintable(*text));
        QCOMPARE(dumpQt(ConfigStore::overlay(ConfigStore::defaults(), *exported)), dumpQt(loaded));
    }
};

KUMOPAD_TEST(DamagedRowsTest)
#include "tst_damagedrows.moc"
