// Finding VTube Studio without typing a port, end to end: a second simulator announces itself on
// a free UDP port of 127.0.0.1, the instances card offers it, one click adds it and it connects;
// switching its API off and on shows on the card and the session follows.

#include "fakehost.h"
#include "fakevtsprocess.h"
#include "testmain.h"

#include "resources/texts.h"
#include "state/appstore.h"
#include "state/runtime.h"
#include "state/services.h"
#include "storage/configstore.h"
#include "storage/kvstore.h"
#include "views/instancesmodel.h"
#include "vts/discovery.h"
#include "vts/vtsclient.h"

#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

using namespace kumopad;
using namespace kumopad::testing;

namespace {

quint16 freeUdpPort() {
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

const InstanceState *instanceOn(const AppStore &store, int port) {
    return store.state().instanceByPort(port);
}

} // namespace

class DiscoveryLiveTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The simulator's announcement is the documented one, sent at once and every 2 s.
    void simulatorAnnouncesItselfEveryTwoSeconds() {
        QUdpSocket receiver;
        QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
        FakeVtsProcess sim;
        QVERIFY(
            sim.start(0, {"--broadcast", QStringLiteral("127.0.0.1:%1").arg(receiver.localPort()),
                          "--window-title", "VTube Studio Window 2"}));
        QList<Json> heard;
        const auto next = [&] {
            QTRY_VERIFY_WITH_TIMEOUT(receiver.hasPendingDatagrams(), 10000);
            heard << *parseJson(receiver.receiveDatagram().data());
        };
        next();
        next();
        QCOMPARE_JSON(heard[0]["messageType"], "VTubeStudioAPIStateBroadcast");
        QCOMPARE_JSON(heard[0]["apiName"], "VTubeStudioPublicAPI");
        QCOMPARE_JSON(heard[0]["data"]["port"], sim.port());
        QCOMPARE_JSON(heard[0]["data"]["active"], true);
        QCOMPARE_JSON(heard[0]["data"]["windowTitle"], "VTube Studio Window 2");
        QCOMPARE(heard[0]["data"]["instanceID"].get<std::string>().size(), std::size_t(32));
        QCOMPARE_JSON(heard[1]["data"]["instanceID"], heard[0]["data"]["instanceID"]);
        // About two seconds apart (the timestamps are the sender's own clock).
        const auto gap = heard[1]["timestamp"].get<qint64>() - heard[0]["timestamp"].get<qint64>();
        QVERIFY2(gap >= 1500 && gap <= 4000, qPrintable(QString::number(gap)));

        // Its API switched off: the server closes and the announcement says so.
        QCOMPARE(sim.command("api off"), QStringLiteral("ok"));
        QTRY_VERIFY_WITH_TIMEOUT(receiver.hasPendingDatagrams(), 10000);
        const Json off = *parseJson(receiver.receiveDatagram().data());
        QCOMPARE_JSON(off["data"]["active"], false);
        RawPeer peer;
        QVERIFY(!peer.open(QStringLiteral("ws://127.0.0.1:%1").arg(sim.port())));
        QCOMPARE(sim.command("api on"), QStringLiteral("ok"));
        QVERIFY(peer.open(QStringLiteral("ws://127.0.0.1:%1").arg(sim.port())));
    }

    void aSecondSimulatorIsOfferedAddedWithOneClickAndConnects() {
        const quint16 udpPort = freeUdpPort();
        FakeVtsProcess first, second;
        QVERIFY(first.start(0, {"--broadcast", QStringLiteral("127.0.0.1:%1").arg(udpPort)}));
        QVERIFY(second.start(0, {"--broadcast", QStringLiteral("127.0.0.1:%1").arg(udpPort),
                                 "--window-title", "VTube Studio Window 2"}));

        QTemporaryDir data;
        auto kv = KvStore::open(data.filePath("kumopad.sqlite3"));
        QVERIFY(kv);
        ConfigStore config(*kv);
        config.mergeConfig(Json{{"language", "English"},
                                {"instances", Json::array({Json{{"id", "i1"},
                                                                {"port", first.port()},
                                                                {"label", "Main"},
                                                                {"authToken", nullptr}}})}});
        SystemClock clock;
        FakeHost host;
        Translator translator;
        Runtime runtime;
        auto services = std::make_unique<Services>(
            ServiceDeps{config, clock, webSocketFactory(), host, translator, runtime});
        AppStore *store = &services->store();
        DiscoveryListener listener(clock, udpPort);
        QVERIFY(listener.start());
        services->instances().setDiscovery(&listener);
        InstancesModel model(services.get());

        // Only the second is offered: the first is added already.
        QTRY_COMPARE_WITH_TIMEOUT(model.foundCount(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(listener.findByPort(first.port()), 10000);
        QCOMPARE(model.foundCount(), 1);
        const QModelIndex row = model.found()->index(0, 0);
        QCOMPARE(model.found()->data(row, FoundInstancesModel::PortRole).toInt(),
                 int(second.port()));
        QCOMPARE(model.found()->data(row, FoundInstancesModel::TitleRole).toString(),
                 QStringLiteral("VTube Studio Window 2"));
        QVERIFY(model.found()->data(row, FoundInstancesModel::ApiOnRole).toBool());

        QVERIFY(model.addFound(
            model.found()->data(row, FoundInstancesModel::InstanceIdRole).toString()));
        QCOMPARE(model.foundCount(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(instanceOn(*store, second.port()) &&
                                     instanceOn(*store, second.port())->status ==
                                         SessionStatus::Connected,
                                 15000);
        QCOMPARE(instanceOn(*store, second.port())->config.label,
                 QStringLiteral("VTube Studio Window 2"));
        // It reads its model like an instance typed in by hand.
        QTRY_VERIFY_WITH_TIMEOUT(instanceOn(*store, second.port())->modelId.has_value(), 10000);
        // Its token was granted and kept with the new instance.
        QTRY_VERIFY_WITH_TIMEOUT(instanceOn(*store, second.port())->config.authToken.has_value(),
                                 10000);

        // The user switches the second one's API off: the row says so instead of reconnecting
        // silently; switched on again, the session comes back.
        QCOMPARE(second.command("api off"), QStringLiteral("ok"));
        QTRY_VERIFY_WITH_TIMEOUT(model.data(model.index(1), InstancesModel::ApiOffRole).toBool(),
                                 10000);
        QCOMPARE(model.data(model.index(1), InstancesModel::DotRole).toString(),
                 QStringLiteral("warning"));
        QCOMPARE(second.command("api on"), QStringLiteral("ok"));
        QTRY_VERIFY_WITH_TIMEOUT(
            instanceOn(*store, second.port())->status == SessionStatus::Connected, 15000);
        QVERIFY(!model.data(model.index(1), InstancesModel::ApiOffRole).toBool());

        // The first simulator quits: 6 s later it is no longer heard (nothing was offered).
        first.kill();
        QTRY_VERIFY_WITH_TIMEOUT(!listener.findByPort(first.port()), 15000);
        QCOMPARE(model.foundCount(), 0);
        services.reset(); // before the listener it points to
    }
};

KUMOPAD_TEST(DiscoveryLiveTest)

#include "tst_discoverylive.moc"
