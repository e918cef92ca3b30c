/*
 * Runs the overview model against fake VTube Studio peers in virtual time, once with a stored
 * config and a recording host, once with neither. Time moves only when a test advances the
 * ManualClock, so each wait is a loop of small steps. Peer behaviour is set before start(), and
 * results are then read from the model's roles, the host's recorded calls and the config loaded
 * again.
 */
#include "views/instanceoverview.h"

#include "fakehost.h"
#include "storeharness.h"
#include "testmain.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kumopad;
using namespace kumopad::testing;

namespace {

// Keys come out in the object's iteration order, so comparing with a list checks their order as
// well as their presence.
QStringList keysOf(const Json &obj) {
    QStringList keys;
    for (auto it = obj.begin(); it != obj.end(); ++it)
        keys << toQt(it.key());
    return keys;
}

// A role without a value reads as an empty string, so it fails a comparison instead of crashing.
QString cell(const InstanceOverview &m, int row, InstanceOverview::Role role) {
    return m.data(m.index(row), role).toString();
}

} // namespace

class InstanceOverviewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sessionsReportStatusAndModelAndTheTokenIsStored() {
        // Locals are destroyed in reverse order, so the store goes before the directory that holds
        // its file.
        QTemporaryDir dir;
        auto kv = KvStore::open(dir.filePath("kumopad.sqlite3"));
        QVERIFY(kv);
        ConfigStore config(*kv);
        // The null token leaves i1 to be granted one; "kept" on i2 is a marker that would reveal
        // an overwrite.
        QVERIFY(config.saveConfig(ConfigStore::overlay(
            ConfigStore::defaults(),
            Json{
                {"language", "English"},
                {"instances",
                 Json::array(
                     {Json{{"id", "i1"}, {"port", 8001}, {"label", "Main"}, {"authToken", nullptr}},
                      Json{{"id", "i2"},
                           {"port", 8002},
                           {"label", "Side"},
                           {"authToken", "kept"}}})}})));

        ManualClock clock;
        Peers peers(clock);
        peers.at(8001).model = FakePeer::makeModel("m1", "Cloud Girl");
        // Refusing here holds the second session back, so a connected count of 1 can only come
        // from 8001.
        peers.at(8002).setOpenMode(FakePeer::OpenMode::Refuse);
        FakeHost host;
        InstanceOverview overview(&config, &host, nullptr, clock, peers.factory());
        overview.start();

        // The tray speaks the stored language from the start.
        const auto tray = host.callsOf("update_tray");
        QCOMPARE(tray.size(), 1);
        QVERIFY(!tray[0].refused);
        QCOMPARE(toQt(tray[0].args.value("quit", "")), QStringLiteral("Quit"));

        QCOMPARE(overview.count(), 2);
        QCOMPARE(cell(overview, 0, InstanceOverview::LabelRole), QStringLiteral("Main"));
        QCOMPARE(overview.data(overview.index(1), InstanceOverview::PortRole).toInt(), 8002);

        QSignalSpy changed(&overview, &QAbstractItemModel::dataChanged);
        // At most 200 steps of 50 ms, 10 s of virtual time; a session that never connects fails
        // the next comparison instead of hanging.
        for (int i = 0; i < 200 && overview.connectedCount() == 0; ++i)
            clock.advance(50);
        QCOMPARE(cell(overview, 0, InstanceOverview::StatusRole), QStringLiteral("connected"));
        // The loop stops at the connection itself, so the model name gets another 500 ms to
        // arrive.
        clock.advance(500);
        QCOMPARE(cell(overview, 0, InstanceOverview::ModelNameRole), QStringLiteral("Cloud Girl"));
        QVERIFY(cell(overview, 1, InstanceOverview::StatusRole) != QStringLiteral("connected"));
        QCOMPARE(overview.connectedCount(), 1);
        for (const QList<QVariant> &args : changed) {
            // Argument 2 of dataChanged is its role list; an empty one would mean every role,
            // which the size check also rejects.
            const auto roles = args.at(2).value<QList<int>>();
            QCOMPARE(roles.size(), 1); // each change names only its own role
        }

        // Only the granted instance's token changed; every record keeps exactly its four fields.
        const Json stored = config.loadConfig()["instances"];
        QCOMPARE(stored.size(), std::size_t(2));
        QCOMPARE(toQt(stored[0].value("authToken", "")), peers.at(8001).grantedToken);
        QCOMPARE(toQt(stored[1].value("authToken", "")), QStringLiteral("kept"));
        for (const Json &inst : stored)
            QCOMPARE(keysOf(inst), QStringList({"id", "port", "label", "authToken"}));

        overview.hideToTray();
        QCOMPARE(host.callsOf("hide_to_tray").size(), 1);
    }

    void withoutAStoreTheDefaultInstanceShows() {
        ManualClock clock;
        Peers peers(clock);
        InstanceOverview overview(nullptr, nullptr, nullptr, clock, peers.factory());
        QVERIFY(!overview.storeAvailable());
        overview.start();
        QCOMPARE(overview.count(), 1);
        QCOMPARE(overview.data(overview.index(0), InstanceOverview::PortRole).toInt(), 8001);
        for (int i = 0; i < 200 && overview.connectedCount() == 0; ++i)
            clock.advance(50);
        QCOMPARE(overview.connectedCount(), 1); // a granted token with nowhere to go is harmless
        overview.hideToTray();                  // no host: nothing happens
    }
};

KUMOPAD_TEST(InstanceOverviewTest)
#include "tst_instanceoverview.moc"
