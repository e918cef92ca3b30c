// What VTube Studio does by itself reaching the deck, against the simulator over real loopback
// sockets: key presses, model switches, hotkey setting changes and active expressions, with one
// instance and with two that disagree.

#include "engine/hotkeyengine.h"
#include "fakehost.h"
#include "fakevtsprocess.h"
#include "resources/texts.h"
#include "state/appstore.h"
#include "state/runtime.h"
#include "state/services.h"
#include "storage/configstore.h"
#include "storage/kvstore.h"
#include "vts/vtsclient.h"

#include "testmain.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace kumopad;
using namespace kumopad::testing;

namespace {

const QString alpha = QStringLiteral("aaaa0000aaaa0000aaaa0000aaaa0001");
const QString beta = QStringLiteral("bbbb0000bbbb0000bbbb0000bbbb0002");

// Kumopad's state container connected to the given simulators, in their order.
struct LiveDeck {
    QTemporaryDir data;
    std::unique_ptr<KvStore> kv;
    std::unique_ptr<ConfigStore> config;
    SystemClock clock;
    FakeHost host;
    Translator translator;
    Runtime runtime;
    std::unique_ptr<Services> services;
    AppStore *store = nullptr;
    std::unique_ptr<HotkeyEngine> engine;

    explicit LiveDeck(const QList<FakeVtsProcess *> &sims) {
        kv = KvStore::open(data.filePath("kumopad.sqlite3"));
        config = std::make_unique<ConfigStore>(*kv);
        Json instances = Json::array();
        int n = 0;
        for (auto *sim : sims) {
            ++n;
            instances.push_back(Json{{"id", toStd(QStringLiteral("i%1").arg(n))},
                                     {"port", sim->port()},
                                     {"label", toStd(QStringLiteral("Window %1").arg(n))},
                                     {"authToken", nullptr}});
        }
        config->mergeConfig(Json{{"instances", instances}});
        services = std::make_unique<Services>(
            ServiceDeps{*config, clock, webSocketFactory(), host, translator, runtime});
        store = &services->store();
        engine = std::make_unique<HotkeyEngine>(*services);
    }
    ~LiveDeck() {
        engine.reset();
        store = nullptr;
        services.reset();
    }

    const HotkeyEntry *hotkey(const QString &id) const { return store->state().hotkey(id); }
    bool on(const QString &id) const {
        const HotkeyEntry *h = hotkey(id);
        return h && h->enabled;
    }
    // Every instance connected and subscribed, the deck built from its hotkey list.
    bool ready(int instances, const QString &hotkeyId) const {
        const auto sessions = services->instances().connectedSessions();
        return sessions.size() == instances &&
               std::all_of(sessions.begin(), sessions.end(),
                           [](const auto &s) { return s->subscribedEvents().size() == 3; }) &&
               hotkey(hotkeyId) != nullptr;
    }
};

// Milliseconds from now until `done` holds (-1 when it did not within the time-out).
template <class Done> qint64 millisUntil(Done done, int timeoutMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return -1;
        QTest::qWait(1);
    }
    return t.elapsed();
}

} // namespace

class EventsLiveTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A key press at VTube Studio flips the tile, without the model watch (it does not look at
    // hotkeys) and without Kumopad sending the hotkey.
    void keyPressShowsOnTheDeck() {
        FakeVtsProcess sim;
        QVERIFY(sim.start());
        LiveDeck deck({&sim});
        QTRY_VERIFY_WITH_TIMEOUT(deck.ready(1, "hk-wave"), 15000);
        QVERIFY(!deck.on("hk-wave"));

        QList<qint64> figures;
        for (int i = 0; i < 6; ++i) {
            const bool before = deck.on("hk-wave");
            QCOMPARE(sim.command("press hk-wave"), QStringLiteral("ok"));
            const qint64 ms = millisUntil([&] { return deck.on("hk-wave") != before; });
            QVERIFY2(ms >= 0, "the press never showed");
            figures << ms;
            QTest::qWait(100); // the simulator executes one hotkey every 83 ms
        }
        QCOMPARE(sim.received("HotkeyTriggerRequest").size(), 0);
        std::sort(figures.begin(), figures.end());
        qInfo("key press to deck: median %lld ms, worst %lld ms", figures[figures.size() / 2],
              figures.last());
    }

    void modelSwitchShowsAtOnce() {
        FakeVtsProcess sim;
        QVERIFY(sim.start());
        LiveDeck deck({&sim});
        QTRY_VERIFY_WITH_TIMEOUT(deck.ready(1, "hk-wave"), 15000);

        QList<qint64> figures;
        for (const QString &model : {beta, alpha, beta}) {
            const QString hotkey = model == beta ? "hk-beta-jump" : "hk-wave";
            QCOMPARE(sim.command("load " + model), QStringLiteral("ok"));
            const qint64 ms = millisUntil(
                [&] { return deck.store->state().currentModelId == model && deck.hotkey(hotkey); });
            QVERIFY2(ms >= 0, "the model switch never showed");
            figures << ms;
        }
        std::sort(figures.begin(), figures.end());
        qInfo("model switch to deck: median %lld ms, worst %lld ms", figures[1], figures.last());
        // Well inside one period of the model watch: the event, not the poll, brought it.
        QVERIFY2(figures.first() < 2000, qPrintable(QString::number(figures.first())));
    }

    // Kumopad restarts while an expression is on in VTube Studio: the deck shows it on, though
    // nothing stored says so.
    void expressionOnBeforeStartShowsOn() {
        FakeVtsProcess sim;
        QVERIFY(sim.start());
        QCOMPARE(sim.command("press hk-smile"), QStringLiteral("ok"));
        LiveDeck deck({&sim});
        QTRY_VERIFY_WITH_TIMEOUT(deck.ready(1, "hk-smile"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(deck.on("hk-smile"), 5000);
        // And an expression press at VTube Studio follows the expression, both ways.
        QCOMPARE(sim.command("press hk-smile"), QStringLiteral("ok"));
        QTRY_VERIFY_WITH_TIMEOUT(!deck.on("hk-smile"), 5000);
        QTest::qWait(100);
        QCOMPARE(sim.command("press hk-smile"), QStringLiteral("ok"));
        QTRY_VERIFY_WITH_TIMEOUT(deck.on("hk-smile"), 5000);
    }

    // Kumopad's own press comes back as an event too; counted once, whichever comes first.
    void ownPressIsCountedOnce_data() {
        QTest::addColumn<QString>("order");
        QTest::newRow("event before answer") << "event-first";
        QTest::newRow("answer before event") << "answer-first";
    }
    void ownPressIsCountedOnce() {
        QFETCH(QString, order);
        FakeVtsProcess sim;
        QVERIFY(sim.start());
        QCOMPARE(sim.command("event-order " + order), QStringLiteral("ok"));
        LiveDeck deck({&sim});
        QTRY_VERIFY_WITH_TIMEOUT(deck.ready(1, "hk-wave"), 15000);

        for (const bool expected : {true, false, true}) {
            auto fired = deck.engine->triggerHotkey("hk-wave");
            QTRY_COMPARE_WITH_TIMEOUT(deck.on("hk-wave"), expected, 5000);
            // Its event has come and gone by now.
            const auto session = deck.services->instances().connectedSessions().first();
            QTRY_COMPARE_WITH_TIMEOUT(session->ownTriggersAwaitingEvent(), std::size_t(0), 5000);
            QCOMPARE(deck.on("hk-wave"), expected);
            QTest::qWait(100);
        }
    }

    // A renamed hotkey in VTube Studio's settings: the deck reads the list again.
    void hotkeySettingsChangeRereadsTheList() {
        FakeVtsProcess sim;
        QVERIFY(sim.start());
        LiveDeck deck({&sim});
        QTRY_VERIFY_WITH_TIMEOUT(deck.ready(1, "hk-wave"), 15000);
        QCOMPARE(sim.command("rename-hotkey hk-wave Big Wave"), QStringLiteral("ok"));
        QTRY_COMPARE_WITH_TIMEOUT(deck.hotkey("hk-wave")->name, QStringLiteral("Big Wave"), 2000);
    }

    // Two windows with the same model: an expression pressed on in one is mixed on the deck; a
    // press brings both on.
    void twoInstancesDisagreeThenAPressBringsBothOn() {
        FakeVtsProcess first, second;
        QVERIFY(first.start());
        QVERIFY(second.start());
        LiveDeck deck({&first, &second});
        QTRY_VERIFY_WITH_TIMEOUT(deck.ready(2, "hk-smile"), 15000);
        QVERIFY(!deck.hotkey("hk-smile")->mixed);

        QCOMPARE(second.command("press hk-smile"), QStringLiteral("ok"));
        QTRY_VERIFY_WITH_TIMEOUT(deck.hotkey("hk-smile")->mixed, 5000);
        QCOMPARE(deck.on("hk-smile"), false);

        auto fired = deck.engine->triggerHotkey("hk-smile");
        QTRY_VERIFY_WITH_TIMEOUT(!deck.hotkey("hk-smile")->mixed && deck.on("hk-smile"), 5000);
        // Each window was asked to switch the expression on; neither was toggled.
        for (auto *sim : {&first, &second}) {
            const auto sent = sim->received("ExpressionActivationRequest");
            QCOMPARE(sent.size(), 1);
            QVERIFY(boolMember(sent.first()["data"], "active"));
            QCOMPARE(sim->received("HotkeyTriggerRequest").size(), 0);
        }
        // Still both on after they answered and were read again.
        QTest::qWait(300);
        QVERIFY(deck.on("hk-smile"));
        QVERIFY(!deck.hotkey("hk-smile")->mixed);
    }
};

KUMOPAD_TEST(EventsLiveTest)
#include "tst_events_live.moc"
