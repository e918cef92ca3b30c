#include "state/appstore.h"

#include "testmain.h"

#include <QTest>

using namespace kumopad;

// The state container on its own, without any service around it.
class ContainerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A restart stops the runs (hooks, in the order they were added) before the owner rebuilds
    // the state, and announces itself only once the new state is in.
    void restartRunsHooksThenRebuildThenAnnounces() {
        AppStore store;
        QStringList steps;
        auto subscription = store.subscribe([&](const State &now, const State &, Fields) {
            steps << QStringLiteral("state %1").arg(now.searchQuery);
        });
        store.addRestartHook([&] { steps << "first hook"; });
        store.addRestartHook([&] { steps << "second hook"; });
        store.setRebuild([&] {
            steps << "rebuild";
            store.setState([](State &s) { s.searchQuery = QStringLiteral("fresh"); });
        });
        QObject::connect(&store, &AppStore::restarted, [&] { steps << "restarted"; });
        store.restart();
        QCOMPARE(steps,
                 QStringList({"first hook", "second hook", "rebuild", "state fresh", "restarted"}));
    }

    // Subscribers hear of changes only, with the fields that changed, until their handle goes;
    // one may drop its own handle while being notified.
    void subscribersHearChangesWhileSubscribed() {
        AppStore store;
        QList<Fields> heard;
        std::shared_ptr<void> self;
        self = store.subscribe([&](const State &, const State &before, Fields changed) {
            heard << changed;
            if (before.searchQuery == QLatin1String("b"))
                self.reset();
        });
        QCOMPARE(store.setState([](State &s) { s.searchQuery = QStringLiteral("b"); }),
                 Fields(Field::SearchQuery));
        QCOMPARE(store.setState([](State &s) { s.searchQuery = QStringLiteral("b"); }), Fields());
        store.setState([](State &s) { s.activeTab = QStringLiteral("Face"); });
        store.setState([](State &s) { s.activeTab = QStringLiteral("all"); });
        QCOMPARE(heard, QList<Fields>({Field::SearchQuery, Field::ActiveTab}));
    }
};

KUMOPAD_TEST(ContainerTest)
#include "tst_container.moc"
