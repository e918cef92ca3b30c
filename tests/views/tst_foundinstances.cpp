// The instances card and its model with VTube Studio announcing itself on this computer: the
// instances found but not added, adding one with one click, and an added instance whose API is
// off. Announcements are fed to the listener directly, in virtual time.

#include "views/instancesmodel.h"
#include "vts/discovery.h"

#include "testmain.h"
#include "viewharness.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

using namespace kumopad;
using namespace kumopad::testing;

namespace {

QByteArray announcement(bool active, int port, const std::string &id,
                        const std::string &title = "VTube Studio") {
    return QByteArray::fromStdString(dumpCompact(
        Json{{"apiName", "VTubeStudioPublicAPI"},
             {"apiVersion", "1.0"},
             {"timestamp", 1},
             {"messageType", "VTubeStudioAPIStateBroadcast"},
             {"requestID", "VTubeStudioAPIStateBroadcast"},
             {"data",
              {{"active", active}, {"port", port}, {"instanceID", id}, {"windowTitle", title}}}}));
}

const QHostAddress kHere(QHostAddress::LocalHost);

QStringList foundRows(const InstancesModel &model) {
    QStringList out;
    QAbstractItemModel *found = model.found();
    for (int i = 0; i < found->rowCount(); ++i) {
        const QModelIndex at = found->index(i, 0);
        out << found->data(at, FoundInstancesModel::TitleRole).toString() + " :" +
                   found->data(at, FoundInstancesModel::PortRole).toString() +
                   (found->data(at, FoundInstancesModel::ApiOnRole).toBool() ? " on" : " off");
    }
    return out;
}

void waitForStatus(UiHarness &ui, int port, SessionStatus status) {
    for (int i = 0; i < 200; ++i) {
        const InstanceState *inst = ui.store->state().instanceByPort(port);
        if (inst && inst->status == status)
            return;
        ui.settle(50);
    }
}

} // namespace

class FoundInstancesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void offersAnnouncedInstancesThatAreNotAdded() {
        UiHarness ui;
        ui.peer(8001);
        ui.peer(8002);
        ui.configure(Json{{"language", "English"}}); // the default instance on 8001
        ui.start();
        DiscoveryListener listener(ui.clock, 0);
        ui.services->instances().setDiscovery(&listener);
        InstancesModel model(ui.services.get());
        const auto tester = conformanceTester(&model);
        const auto foundTester = conformanceTester(model.found());
        QSignalSpy foundCount(&model, &InstancesModel::foundCountChanged);

        listener.receive(announcement(true, 8001, "a"), kHere); // already added
        listener.receive(announcement(true, 8002, "b", "VTube Studio Window 2"), kHere);
        listener.receive(announcement(false, 8003, "c", ""), kHere);
        QCOMPARE(foundRows(model),
                 (QStringList{"VTube Studio Window 2 :8002 on", "VTube Studio :8003 off"}));
        QCOMPARE(model.foundCount(), 2);
        QVERIFY(!foundCount.isEmpty());

        // One click: added as if typed, with the window title as its label, and it connects.
        QVERIFY(model.addFound(QStringLiteral("b")));
        QCOMPARE(model.count(), 2);
        QCOMPARE(model.data(model.index(1), InstancesModel::PortRole).toInt(), 8002);
        QCOMPARE(model.data(model.index(1), InstancesModel::LabelRole).toString(),
                 QStringLiteral("VTube Studio Window 2"));
        QCOMPARE(foundRows(model), QStringList{"VTube Studio :8003 off"});
        waitForStatus(ui, 8002, SessionStatus::Connected);
        QCOMPARE(ui.store->state().instanceByPort(8002)->status, SessionStatus::Connected);
        // Stored like any other instance.
        const Json stored = ui.config.loadConfig();
        QCOMPARE(stored["instances"].size(), std::size_t(2));
        QCOMPARE_JSON(stored["instances"][1]["label"], "VTube Studio Window 2");

        // Adding it twice, or an instance no longer heard, does nothing.
        QVERIFY(!model.addFound(QStringLiteral("b")));
        QVERIFY(!model.addFound(QStringLiteral("nobody")));
        QCOMPARE(model.count(), 2);

        // Without a title the label is the one the add row gives.
        ui.peer(8003);
        QVERIFY(model.addFound(QStringLiteral("c")));
        QCOMPARE(model.data(model.index(2), InstancesModel::LabelRole).toString(),
                 QStringLiteral("Port 8003"));
        QCOMPARE(model.foundCount(), 0);

        // Removed again, it is offered again while it announces itself...
        model.remove(model.data(model.index(2), InstancesModel::IdRole).toString());
        QCOMPARE(foundRows(model), QStringList{"VTube Studio :8003 off"});
        // ...and leaves the list 6 s after its last announcement.
        ui.clock.advance(kDiscoveryExpiryMs);
        QCOMPARE(model.foundCount(), 0);
    }

    void anAddedInstanceWithItsApiOffSaysSoAndConnectsWhenItIsOn() {
        UiHarness ui;
        ui.peer(8001).setOpenMode(FakePeer::OpenMode::Refuse); // the API server is closed
        ui.configure(Json{{"language", "English"}});
        ui.start();
        DiscoveryListener listener(ui.clock, 0);
        ui.services->instances().setDiscovery(&listener);
        InstancesModel model(ui.services.get());
        const auto tester = conformanceTester(&model);
        ui.settle(100);
        QVERIFY(ui.store->state().instances[0].status != SessionStatus::Connected);
        QVERIFY(!model.data(model.index(0), InstancesModel::ApiOffRole).toBool());

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        listener.receive(announcement(false, 8001, "a"), kHere);
        QVERIFY(model.data(model.index(0), InstancesModel::ApiOffRole).toBool());
        QCOMPARE(model.data(model.index(0), InstancesModel::DotRole).toString(),
                 QStringLiteral("warning"));
        QCOMPARE(changed.size(), 1);
        QVERIFY(changed[0][2].value<QList<int>>().contains(InstancesModel::ApiOffRole));
        QCOMPARE(model.foundCount(), 0); // it is added, so not offered

        // The user switches the API on: the session does not wait for its 5 s retry.
        ui.settle(200);
        QVERIFY(ui.store->state().instances[0].status == SessionStatus::Error ||
                ui.store->state().instances[0].status == SessionStatus::Disconnected);
        const int sockets = ui.peers.at(8001).socketsCreated();
        ui.peers.at(8001).setOpenMode(FakePeer::OpenMode::Accept);
        listener.receive(announcement(true, 8001, "a"), kHere);
        QVERIFY(!model.data(model.index(0), InstancesModel::ApiOffRole).toBool());
        ui.settle(0);
        QCOMPARE(ui.peers.at(8001).socketsCreated(), sockets + 1);
        for (int i = 0; i < 20 && ui.store->state().instances[0].status != SessionStatus::Connected;
             ++i)
            ui.settle(50); // well under the retry
        QCOMPARE(ui.store->state().instances[0].status, SessionStatus::Connected);

        // VTube Studio quits: the mark goes with its announcements; started again with the API
        // on, the waiting session connects at once.
        ui.peers.at(8001).setOpenMode(FakePeer::OpenMode::Refuse);
        listener.receive(announcement(false, 8001, "a"), kHere);
        ui.peers.at(8001).closeFromPeer();
        ui.settle(200);
        QVERIFY(model.data(model.index(0), InstancesModel::ApiOffRole).toBool());
        ui.clock.advance(kDiscoveryExpiryMs);
        QVERIFY(!model.data(model.index(0), InstancesModel::ApiOffRole).toBool());
        ui.settle(200);
        const int before = ui.peers.at(8001).socketsCreated();
        ui.peers.at(8001).setOpenMode(FakePeer::OpenMode::Accept);
        listener.receive(announcement(true, 8001, "a-restarted"), kHere);
        ui.settle(0);
        QCOMPARE(ui.peers.at(8001).socketsCreated(), before + 1);
        waitForStatus(ui, 8001, SessionStatus::Connected);
        QCOMPARE(ui.store->state().instances[0].status, SessionStatus::Connected);

        // A late "off" announcement does not mark a session that is connected.
        listener.receive(announcement(false, 8001, "a"), kHere);
        QVERIFY(!model.data(model.index(0), InstancesModel::ApiOffRole).toBool());
        QCOMPARE(model.data(model.index(0), InstancesModel::DotRole).toString(),
                 QStringLiteral("on"));
    }

    // The card with a found instance and an added one whose API is off: the Add button is a
    // button for the keyboard and for screen readers, and both rows say what they are.
    void cardOffersFoundInstancesByKeyboardAndScreenReader_data() { addThemeAndLanguageRows(); }
    void cardOffersFoundInstancesByKeyboardAndScreenReader() {
        QFETCH(QString, theme);
        QFETCH(QString, language);
        const QString tag = screenTag();
        UiHarness ui;
        ui.peer(8001).setOpenMode(FakePeer::OpenMode::Refuse);
        ui.peer(8002);
        ui.peer(8003);
        ui.configure(Json{{"language", toStd(language)}, {"theme", toStd(theme)}});
        ui.start();
        ui.storeObject->setReducedMotion(true);
        DiscoveryListener listener(ui.clock, 0);
        ui.services->instances().setDiscovery(&listener);
        listener.receive(announcement(false, 8001, "a"), kHere);
        listener.receive(announcement(true, 8002, "b", "VTube Studio Window 2"), kHere);
        listener.receive(announcement(false, 8003, "c", "VTube Studio Window 3"), kHere);
        ui.settle(100);

        QAccessible::setActive(true);
        QuickSnippet aside;
        QVERIFY2(
            aside.load(QStringLiteral("LiveAside { anchors.fill: parent; anchors.margins: 16 }"),
                       QSize(264 + 32, 720)),
            qPrintable(aside.errors().join(u'\n')));
        QVERIFY(aside.errors().isEmpty());
        QQuickItem *found = aside.find(QStringLiteral("foundInstances"));
        QVERIFY(found && found->isVisible());
        QList<QQuickItem *> buttons = findItems(found, [](QQuickItem *i) {
            return i->objectName() == QLatin1String("addFoundInstance");
        });
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(accessibleRole(buttons[0]), QAccessible::Button);
        QVERIFY(accessibleName(buttons[0]).contains(QStringLiteral("VTube Studio Window 2")));
        QVERIFY(buttons[0]->activeFocusOnTab());

        // The added instance says its API is off, to the eye and to a screen reader.
        QQuickItem *hint = findItem(aside.root(), QStringLiteral("apiOffHint"));
        QVERIFY(hint && hint->isVisible());
        QCOMPARE(hint->property("text").toString(), textIn(language, u"apiOffHint"));
        const QList<AccessibleNode> tree = accessibleTree(aside.window());
        QVERIFY(std::any_of(tree.begin(), tree.end(), [&](const AccessibleNode &n) {
            return n.role == QAccessible::ListItem && n.name.startsWith("VTS :8001") &&
                   n.name.contains(textIn(language, u"apiOffHint"));
        }));
        QVERIFY(std::any_of(tree.begin(), tree.end(), [&](const AccessibleNode &n) {
            return n.role == QAccessible::Button && n.item == buttons[1];
        }));
        aside.saveRendering(QStringLiteral("instances-found-") + tag);

        // A screen reader's press adds the first; Space on the focused button adds the other.
        QVERIFY(pressAction(buttons[0]));
        QVERIFY(ui.store->state().instanceByPort(8002));
        buttons = findItems(found, [](QQuickItem *i) {
            return i->objectName() == QLatin1String("addFoundInstance") && i->isVisible();
        });
        QCOMPARE(buttons.size(), 1);
        buttons[0]->forceActiveFocus();
        QTest::keyClick(aside.window(), Qt::Key_Space);
        QVERIFY(ui.store->state().instanceByPort(8003));
        QCOMPARE(ui.store->state().instanceByPort(8003)->config.label,
                 QStringLiteral("VTube Studio Window 3"));
        QVERIFY(!found->isVisible()); // nothing left to offer
        aside.saveRendering(QStringLiteral("instances-added-") + tag);
    }
};

KUMOPAD_TEST(FoundInstancesTest)

#include "tst_foundinstances.moc"
