// Soak: the whole interface core against three simulated VTube Studio instances that misbehave
// on a seeded schedule (tools/fake-vts --faults): dropped connections, answers late past the
// time-out or never sent, garbage and binary frames, random "APIError" answers, token prompts
// nobody answers, and restarts. Meanwhile the perma loop runs with zero delays, a scan runs with
// idle motion, and combos and hotkeys fire.
//
// Real time, real loopback sockets. The CI form runs 90 s of load; KUMOPAD_SOAK_SECONDS sets
// another length (a long run by hand: KUMOPAD_SOAK_SECONDS=1800), KUMOPAD_SOAK_SEED the seed.
//
// What must hold: nothing crashes; the pending-request table of every session comes back to
// its steady size within the request time-out after every fault; every reconnect comes
// 5.0-5.6 s after the failure it follows; memory stays flat; and once the faults stop, the
// deck and the stored profile agree with each other and with what VTube Studio was sent, and
// every instance serves again.

#include "fakevtsprocess.h"

#include "base/clock.h"
#include "base/host.h"
#include "engine/engine.h"
#include "resources/texts.h"
#include "state/services.h"
#include "storage/configstore.h"
#include "storage/kvstore.h"
#include "vts/vtsclient.h"

#include "testmain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace kumopad;
using namespace kumopad::testing;

namespace {

constexpr int kInstances = 3;
constexpr qint64 kReconnectMinMs = 5000;
constexpr qint64 kReconnectMaxMs = 5600;
// Above this many requests waiting, a session is not in its steady state.
constexpr std::size_t kSteadyPending = 48;
// A fault's requests are gone by their 12 s time-out; the sampling adds up to a second.
constexpr qint64 kRecoverWithinMs = 14000;

qint64 residentBytes() {
#ifdef Q_OS_LINUX
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (statm.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> fields = statm.readAll().split(' ');
        if (fields.size() > 1)
            return fields[1].toLongLong() * sysconf(_SC_PAGESIZE);
    }
#endif
    return 0;
}

// Failures and reconnects of one session, as its status reports show them.
struct Timeline {
    int port = 0;
    std::optional<qint64> failedAt; // first failure since the last attempt began
    QList<qint64> gaps;             // failure to next attempt, ms
    int failures = 0;
    bool connectedOnce = false;
};

// Pending-request counts of one session, one sample a second.
struct Samples {
    QList<std::size_t> pending;
    std::size_t peak = 0;
    qint64 longestAboveSteadyMs = 0;
    qint64 aboveSinceMs = -1;
};

} // namespace

class SoakTest : public QObject {
    Q_OBJECT
public:
    SoakTest() {
        m_seconds = qEnvironmentVariableIsSet("KUMOPAD_SOAK_SECONDS")
                        ? qEnvironmentVariableIntValue("KUMOPAD_SOAK_SECONDS")
                        : 90;
        // The watchdog of QtTest would end a long run by hand.
        if (m_seconds > 150)
            qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number((m_seconds + 300) * 1000));
    }

private Q_SLOTS:
    void threeFaultyInstancesUnderLoad();

private:
    int m_seconds = 90;
};

void SoakTest::threeFaultyInstancesUnderLoad() {
    const quint32 seed = qEnvironmentVariableIsSet("KUMOPAD_SOAK_SEED")
                             ? quint32(qEnvironmentVariableIntValue("KUMOPAD_SOAK_SEED"))
                             : QRandomGenerator::global()->generate();
    qInfo("soak of %d s, fault seeds %u.. (KUMOPAD_SOAK_SEED repeats them)", m_seconds, seed);
    QRandomGenerator random(seed);

    FakeVtsProcess sims[kInstances];
    for (int i = 0; i < kInstances; ++i)
        QVERIFY(sims[i].start(0, {"--model-file", FakeVtsProcess::sampleModels(), "--faults",
                                  QString::number(seed + quint32(i))}));
    const Json models = FakeVtsProcess::readModels(FakeVtsProcess::sampleModels());
    const Json *model = nullptr;
    for (const auto &m : models["models"])
        if (m["modelID"] == models["loadedModel"])
            model = &m;
    QVERIFY(model);
    QStringList modelHotkeys, expressionHotkeys;
    for (const auto &h : (*model)["hotkeys"]) {
        modelHotkeys << toQt(h["hotkeyID"].get<std::string>());
        if (h["type"] == "ToggleExpression")
            expressionHotkeys << modelHotkeys.back();
    }
    QVERIFY(expressionHotkeys.size() >= 4);

    QTemporaryDir data;
    auto kv = KvStore::open(data.filePath("kumopad.sqlite3"));
    QVERIFY(kv);
    ConfigStore config(*kv);
    Json instances = Json::array();
    for (int i = 0; i < kInstances; ++i)
        instances.push_back(Json{{"id", "i" + std::to_string(i + 1)},
                                 {"port", sims[i].port()},
                                 {"label", "Soak " + std::to_string(i + 1)},
                                 {"authToken", nullptr}});
    config.mergeConfig(Json{{"instances", instances}});

    SystemClock clock;
    Host host; // no model files on this machine: the deck takes the hotkeys as reported
    Translator translator;
    Runtime runtime;
    auto services = std::make_unique<Services>(
        ServiceDeps{config, clock, webSocketFactory(), host, translator, runtime});
    auto engine = std::make_unique<Engine>(*services);

    QTRY_COMPARE_WITH_TIMEOUT(int(services->instances().sessions().entries().size()), kInstances,
                              10000);
    std::map<int, Timeline> timelines;
    for (const auto &[port, session] : services->instances().sessions().entries()) {
        timelines[port].port = port;
        Timeline *t = &timelines[port];
        QObject::connect(
            session.get(), &VtsClient::statusChanged, [t, &clock](SessionStatus status) {
                const qint64 now = clock.monotonicMs();
                if (status == SessionStatus::Error || status == SessionStatus::Disconnected) {
                    if (!t->failedAt) {
                        t->failedAt = now;
                        ++t->failures;
                    }
                } else if (status == SessionStatus::Connecting) {
                    if (t->failedAt)
                        t->gaps << now - *t->failedAt;
                    t->failedAt.reset();
                } else if (status == SessionStatus::Connected) {
                    t->connectedOnce = true;
                }
            });
    }

    // The deck comes from the first connected instance; faults may delay that a while.
    QTRY_VERIFY_WITH_TIMEOUT(services->store().state().hotkeys.size() == modelHotkeys.size(),
                             90000);

    // Two combos, the perma loop with zero delays over hotkeys and a combo, a cycling scan
    // with idle motion and blinks.
    Combo a;
    a.id = "c1";
    a.name = "Soak A";
    a.members = {expressionHotkeys[0], expressionHotkeys[1]};
    Combo b;
    b.id = "c2";
    b.name = "Soak B";
    b.members = {expressionHotkeys[2], expressionHotkeys[3]};
    services->profiles().addCombo(a);
    services->profiles().addCombo(b);
    Schedule loop;
    loop.name = "Soak loop";
    for (const QString &id : {expressionHotkeys[0], expressionHotkeys[2], modelHotkeys.last()})
        loop.steps << ScheduleStep{"hotkey", id, "toggle", 0, std::nullopt, Json::object()};
    loop.steps << ScheduleStep{"combo", "c2", "toggle", 0, std::nullopt, Json::object()};
    engine->schedules().setPermaLoop(loop);
    engine->schedules().startPermaLoop();
    ScanConfig scan;
    scan.mode = "full";
    scan.holdSec = 0.4;
    scan.intervalMs = 100;
    scan.cycle = true;
    scan.autoMotion = true;
    scan.autoBlink = true;
    services->settings().setScanConfig(scan);
    engine->scanner().startScan();

    QTimer fire;
    int fires = 0;
    QObject::connect(&fire, &QTimer::timeout, [&] {
        ++fires;
        if (fires % 2)
            engine->hotkeys().toggleCombo(fires % 4 == 1 ? "c1" : "c2");
        else
            engine->hotkeys().triggerHotkey(
                modelHotkeys[int(random.bounded(quint32(modelHotkeys.size())))]);
    });
    fire.start(350);

    // One sample a second: pending requests per session, memory.
    std::map<int, Samples> samples;
    QList<qint64> rss;
    std::size_t scheduleTimersPeak = 0;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] {
        const qint64 now = clock.monotonicMs();
        for (const auto &[port, session] : services->instances().sessions().entries()) {
            Samples &s = samples[port];
            const std::size_t n = session->pendingRequestCount();
            s.pending << n;
            s.peak = std::max(s.peak, n);
            if (n > kSteadyPending) {
                if (s.aboveSinceMs < 0)
                    s.aboveSinceMs = now;
                s.longestAboveSteadyMs = std::max(s.longestAboveSteadyMs, now - s.aboveSinceMs);
            } else {
                s.aboveSinceMs = -1;
            }
        }
        std::size_t timers = 0;
        for (const auto &list : std::as_const(runtime.scheduleTimers))
            timers += std::size_t(list.size());
        scheduleTimersPeak = std::max(scheduleTimersPeak, timers);
        rss << residentBytes();
    });
    sample.start(1000);

    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < qint64(m_seconds) * 1000) {
        QTest::qWait(500);
        for (auto &sim : sims)
            QVERIFY2(sim.running(), "a simulator died");
    }
    const int passesFired = fires;

    // Quiet down: stop every run, end the faults, let every request settle.
    fire.stop();
    engine->scanner().setScanning(false);
    engine->schedules().stopPermaLoop();
    engine->schedules().stopAll();
    for (auto &sim : sims)
        QCOMPARE(sim.command("faults off"), QStringLiteral("ok"));
    QTRY_VERIFY_WITH_TIMEOUT(services->instances().connectedSessions().size() == kInstances, 60000);
    QTest::qWait(13000); // anything still waiting runs into its time-out
    sample.stop();
    // The poll keeps asking every 2.5 s: a request may be on the wire at this very moment, but
    // none may stay waiting.
    for (const auto &[port, session] : services->instances().sessions().entries())
        QTRY_COMPARE_WITH_TIMEOUT(session->pendingRequestCount(), std::size_t(0), 3000);
    QCOMPARE(engine->hotkeys().pendingRevertCount(), std::size_t(0));
    QVERIFY(runtime.scheduleTimers.isEmpty() ||
            std::all_of(runtime.scheduleTimers.cbegin(), runtime.scheduleTimers.cend(),
                        [](const auto &l) { return l.isEmpty(); }));

    // Reconnects: 5.0-5.6 s after each failure, and the faults did cause some.
    int reconnects = 0;
    qint64 shortest = std::numeric_limits<qint64>::max(), longest = 0;
    for (const auto &[port, t] : timelines) {
        QVERIFY2(t.connectedOnce, qPrintable(QStringLiteral("port %1 never connected").arg(port)));
        for (qint64 gap : t.gaps) {
            shortest = std::min(shortest, gap);
            longest = std::max(longest, gap);
            QVERIFY2(gap >= kReconnectMinMs && gap <= kReconnectMaxMs,
                     qPrintable(QStringLiteral("port %1 reconnected %2 ms after a failure")
                                    .arg(port)
                                    .arg(gap)));
        }
        reconnects += int(t.gaps.size());
    }
    QVERIFY(reconnects >= kInstances);

    // Pending tables: back to their steady size well within the time-out after every fault.
    for (const auto &[port, s] : samples)
        QVERIFY2(s.longestAboveSteadyMs <= kRecoverWithinMs,
                 qPrintable(QStringLiteral("port %1 stayed above %2 pending requests for %3 ms")
                                .arg(port)
                                .arg(kSteadyPending)
                                .arg(s.longestAboveSteadyMs)));

    // Memory: after the first fifth, the resident size does not keep growing.
    const qsizetype warm = std::max<qsizetype>(5, rss.size() / 5);
    QVERIFY(rss.size() > warm + 10);
    const auto average = [&](qsizetype from, qsizetype count) {
        qint64 sum = 0;
        for (qsizetype i = from; i < from + count; ++i)
            sum += rss[i];
        return sum / count;
    };
    const qint64 early = average(warm, 5);
    const qint64 late = average(rss.size() - 5, 5);
    const qint64 growthKb = (late - early) / 1024;
    QVERIFY2(growthKb < 24 * 1024,
             qPrintable(QStringLiteral("memory grew by %1 KiB").arg(growthKb)));

    // The deck: every hotkey of the model once, in the reported order; what is stored is what
    // the deck shows.
    const State &state = services->store().state();
    QStringList deckIds;
    for (const auto &h : state.hotkeys)
        deckIds << h.id;
    QCOMPARE(deckIds, modelHotkeys);
    services->profiles().saveCurrentProfile();
    const auto profile = config.getModelProfile(*state.currentModelId);
    QVERIFY(profile);
    for (const auto &h : state.hotkeys)
        QCOMPARE((*profile)["hotkey_meta"][toStd(h.id)].value("enabled", !h.enabled), h.enabled);
    for (const auto &c : (*profile)["combos"])
        QCOMPARE(c.value("active", false),
                 services->store().state().combo(toQt(c["id"].get<std::string>()))->active);

    // What was sent: only hotkeys of the model, and every instance was asked to fire.
    const QSet<QString> known(modelHotkeys.cbegin(), modelHotkeys.cend());
    QList<int> triggersBefore;
    int faultsSeen = 0;
    for (auto &sim : sims) {
        const QList<Json> triggers = sim.received("HotkeyTriggerRequest");
        if (triggers.isEmpty()) {
            // The fault plan may leave every token prompt of the run unanswered (a user away from
            // the popup): that instance was never let in while the faults lasted and had nothing
            // to fire. Any other reason for no trigger fails, with the simulator's log.
            int popups = 0, ignored = 0;
            QStringList seen;
            for (const auto &line : sim.logLines()) {
                if (line.value("dir", "") != "out")
                    seen << dumpQt(line).left(160);
                const std::string event = line.value("event", "");
                const Json detail = line.value("detail", Json::object());
                if (event == "faults" && !detail.value("on", true))
                    break;
                if (event == "tokenPopup")
                    ++popups;
                if (event == "fault" && detail.value("kind", "") == "promptIgnored")
                    ++ignored;
            }
            QVERIFY2(popups > 0 && ignored == popups,
                     qPrintable(QStringLiteral("no trigger reached a simulator; its log:\n") +
                                seen.mid(std::max<qsizetype>(0, seen.size() - 40)).join('\n')));
        }
        for (const auto &t : triggers)
            QVERIFY(known.contains(toQt(t["data"].value("hotkeyID", ""))));
        triggersBefore << int(triggers.size());
        for (const auto &line : sim.logLines())
            if (line.value("event", "") == "fault")
                ++faultsSeen;
    }

    // With the faults over, firing works on every instance again and flips the deck once. An
    // expression the faults left on in one window and off in another (mixed) is set on in every
    // window instead of triggered.
    int triggered = 0;
    for (const QString &id : expressionHotkeys) {
        const bool before = services->store().state().hotkey(id)->enabled;
        const bool mixed = services->store().state().hotkey(id)->mixed;
        triggered += mixed ? 0 : 1;
        auto result = std::make_shared<std::optional<FireOutcome>>();
        [](QCoro::Task<FireOutcome> t,
           std::shared_ptr<std::optional<FireOutcome>> out) -> QCoro::Task<> {
            *out = co_await t;
        }(engine->hotkeys().triggerHotkey(id), result);
        QTRY_VERIFY_WITH_TIMEOUT(result->has_value(), 15000);
        QCOMPARE(**result, FireOutcome::Fired);
        QCOMPARE(services->store().state().hotkey(id)->enabled, mixed || !before);
    }
    QTest::qWait(500);
    for (int i = 0; i < kInstances; ++i)
        QCOMPARE(int(sims[i].received("HotkeyTriggerRequest").size()),
                 triggersBefore[i] + triggered);

    qInfo(
        "soak figures: %d s, %d faults logged, %d failures, %d reconnects (%lld-%lld ms after "
        "their failure), peak pending %zu/%zu/%zu, schedule timers peak %zu, %d fires, "
        "memory %lld -> %lld KiB",
        m_seconds, faultsSeen,
        [&] {
            int n = 0;
            for (const auto &[p, t] : timelines)
                n += t.failures;
            return n;
        }(),
        reconnects, shortest, longest, samples.begin()->second.peak,
        std::next(samples.begin())->second.peak, std::next(samples.begin(), 2)->second.peak,
        scheduleTimersPeak, passesFired, early / 1024, late / 1024);

    engine.reset();
    services.reset();
    QTest::qWait(100);
}

KUMOPAD_TEST(SoakTest)
#include "tst_soak.moc"
