// Figure 3: the idle-motion tick on the real clock, with 4 connected instances (simulators on
// loopback), on an idle machine and with every core busy. The period is the time between two
// InjectParameterDataRequest frames written to the same session's socket (the motion flushes
// each frame to the connection, and the logged socket notes the time after that flush: the time
// of the write, not of a timer wake-up). 60 s each by default in the full run;
// KUMOPAD_BENCH_MOTION_SECONDS shortens it (run.sh uses 15 s unless told).
//
// Cases: the motion clock as the process obtains it (idle, loaded); the same with the process
// unprivileged (CAP_SYS_NICE dropped, no RLIMIT_RTPRIO or RLIMIT_NICE: what a desktop user has
// unless the system grants realtime limits), where the program keeps the UI thread's QTimer as
// before; and, for the record, the timing thread at normal policy it passes over then. The loaded
// cases keep one bounded busy thread per core at normal priority.

#include "benchsupport.h"

#include "base/clock.h"
#include "base/json.h"
#include "engine/engine.h"
#include "motion/idlemotion.h"
#include "state/services.h"

#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>

#ifdef __linux__
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

using namespace kumopad;
using namespace kumopad::bench;

namespace {

constexpr int kInstances = 4;
constexpr double kTick = 33.0;

LiveDeck &liveDeck() {
    static LiveDeck *deck = [] {
        auto *d = new LiveDeck;
        if (!d->start(kInstances, 40))
            std::fprintf(stderr, "bench_motion: the simulated instances did not connect\n");
        d->log().keepText = true;
        return d;
    }();
    return *deck;
}

// Runs the event loop for `ms` the way the program does, asleep between events (spinning it
// would make the UI thread a busy thread of its own and take away the wake-up it gets).
void runEventLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Run {
    std::vector<double> received;              // ms between two frames received by one simulator
    std::vector<double> periods;               // ms between two writes on one socket
    std::vector<PreciseClock::Delivery> ticks; // empty on the store's clock
    std::vector<double> writes;                // ms, every inject frame written
};

// Idle motion on `clock` for `seconds`: the write periods of every session and the deliveries.
Run runOn(Clock &clock, double seconds) {
    LiveDeck &deck = liveDeck();
    IdleMotion &motion = deck.engine().motion();
    Run run;
    auto *precise = dynamic_cast<PreciseClock *>(&clock);
    if (precise)
        precise->setDeliveryObserver(
            [&run](const PreciseClock::Delivery &d) { run.ticks.push_back(d); });
    motion.setTickClock(clock);
    IdleMotionOptions options;
    options.paramIds = {QStringLiteral("FaceAngleX"), QStringLiteral("FaceAngleY"),
                        QStringLiteral("FaceAngleZ")};
    options.eye = EyeOptions{true};
    deck.log().clear();
    const double since = nowMs();
    motion.startIdleMotion(options);
    runEventLoopFor(int(seconds * 1000));
    motion.stopIdleMotion();
    runEventLoopFor(100);
    if (precise)
        precise->setDeliveryObserver({});
    motion.setTickClock(deck.services().clock().preciseClock());
    // As the peers saw them: each simulator notes the time it read a message (steady clock).
    for (const QString &path : deck.simulatorLogs()) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        double last = -1;
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (!line.contains("InjectParameterDataRequest") ||
                !line.contains("\"faceFound\":true"))
                continue;
            const auto entry = parseJson(QString::fromUtf8(line));
            if (!entry || stringMember(*entry, "dir").value_or("") != "in")
                continue;
            const double ts = entry->value("mono", 0.0);
            if (ts < since)
                continue; // an earlier case's
            if (last >= 0)
                run.received.push_back(ts - last);
            last = ts;
        }
    }
    std::lock_guard lock(deck.log().mutex);
    for (const auto &socket : deck.log().sockets) {
        double last = -1;
        for (const auto &frame : socket) {
            if (!frame.sent || !frame.text.contains(QLatin1String("InjectParameterDataRequest")) ||
                !frame.text.contains(QLatin1String("\"faceFound\":true")))
                continue; // the resting values sent by the stop are not a tick
            run.writes.push_back(frame.at);
            if (last >= 0)
                run.periods.push_back(frame.at - last);
            last = frame.at;
        }
    }
    return run;
}

// For each write, the time from the due time of the tick it belongs to (the last delivery that
// started before it); then the p99 of the timing thread's wake-up, of the callback's start and
// of the write, all after the due time.
QString lateness(const Run &run) {
    if (run.ticks.empty())
        return QStringLiteral("-");
    std::vector<double> woke, ran, written;
    for (const auto &t : run.ticks) {
        woke.push_back(double(t.wokeNs - t.dueNs) / 1e6);
        ran.push_back(double(t.runNs - t.dueNs) / 1e6);
    }
    std::vector<double> starts;
    for (const auto &t : run.ticks)
        starts.push_back(double(t.runNs) / 1e6);
    for (double w : run.writes) {
        auto it = std::upper_bound(starts.begin(), starts.end(), w);
        if (it == starts.begin())
            continue;
        const auto &tick = run.ticks[std::size_t(it - starts.begin()) - 1];
        written.push_back(w - double(tick.dueNs) / 1e6);
    }
    return QStringLiteral("%1 / %2 / %3")
        .arg(ms(percentile(woke, 99)), ms(percentile(ran, 99)), ms(percentile(written, 99)));
}

void report(benchmark::State &state, const Run &run, const QString &key, const QString &what,
            double p99Limit, double seconds) {
    const auto &p = run.periods;
    std::vector<double> dev;
    for (double v : p)
        dev.push_back(std::abs(v - kTick));
    const double m = median(p), p99 = percentile(dev, 99);
    state.counters["median_ms"] = m;
    state.counters["p99_dev_ms"] = p99;
    state.counters["ticks"] = double(p.size());
    reportFigure(
        key,
        QStringLiteral("motion tick, 4 instances, %1, %2 s: median period").arg(what).arg(seconds),
        ms(m), QStringLiteral("33 ms +/- 1 ms"), !p.empty() && std::abs(m - kTick) <= 1.0);
    reportFigure(
        key + QStringLiteral("p"),
        QStringLiteral(
            "motion tick, 4 instances, %1, %2 s: p99 of the deviation from 33 ms (%3 periods)")
            .arg(what)
            .arg(seconds)
            .arg(p.size()),
        ms(p99), QStringLiteral("<= %1 ms").arg(p99Limit), !p.empty() && p99 <= p99Limit);
    std::vector<double> rdev;
    for (double v : run.received)
        rdev.push_back(std::abs(v - kTick));
    const double rm = median(run.received), rp99 = percentile(rdev, 99);
    reportFigure(
        key + QStringLiteral("r"),
        QStringLiteral("motion tick, 4 instances, %1, %2 s, as received by the simulators: "
                       "median period / p99 of the deviation from 33 ms (%3 periods)")
            .arg(what)
            .arg(seconds)
            .arg(run.received.size()),
        ms(rm) + QStringLiteral(" / ") + ms(rp99),
        QStringLiteral("33 +/- 1 ms / <= %1 ms").arg(p99Limit),
        !run.received.empty() && std::abs(rm - kTick) <= 1.0 && rp99 <= p99Limit);
    if (!run.ticks.empty())
        reportFigure(key + QStringLiteral("w"),
                     QStringLiteral("motion tick, %1: after the due time, p99: timing thread "
                                    "awake / callback started / frame written")
                         .arg(what),
                     lateness(run), QStringLiteral("(breakdown)"), std::nullopt);
}

#ifdef __linux__
// Sets or clears CAP_SYS_NICE in the calling thread's effective set (threads it starts inherit
// it). Whether it was set before.
bool setNiceCapability(bool on) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    const bool was = data[0].effective & (1u << CAP_SYS_NICE);
    if (on)
        data[0].effective |= data[0].permitted & (1u << CAP_SYS_NICE);
    else
        data[0].effective &= ~(1u << CAP_SYS_NICE);
    ::syscall(SYS_capset, &header, data);
    return was;
}
bool limitAboveZero(int resource) {
    rlimit l{};
    return ::getrlimit(resource, &l) == 0 && l.rlim_cur > 0;
}
#endif

QString obtained(Clock &clock) {
    auto *precise = dynamic_cast<PreciseClock *>(&clock);
    return precise ? QStringLiteral("timing thread at ") + precise->priorityText()
                   : QStringLiteral("QTimer on the UI thread");
}

void BM_MotionTick_Idle(benchmark::State &state) {
    const double seconds = envSeconds("KUMOPAD_BENCH_MOTION_SECONDS", 60);
    Clock &clock = liveDeck().services().clock().preciseClock();
    Run run;
    for (auto _ : state) {
        run = runOn(clock, seconds);
        state.SetIterationTime(seconds);
    }
    reportFigure(QStringLiteral("3s"),
                 QStringLiteral("motion clock scheduling obtained in this run"), obtained(clock),
                 QStringLiteral("(info)"), std::nullopt);
    report(state, run, QStringLiteral("3a"), QStringLiteral("idle machine"), 4.0, seconds);
}

QString busy() {
    return QStringLiteral("every core busy (%1 busy threads)").arg(QThread::idealThreadCount());
}

void loaded(benchmark::State &state, Clock &clock, const QString &key, const QString &what) {
    const double seconds = envSeconds("KUMOPAD_BENCH_MOTION_SECONDS", 60);
    Run run;
    for (auto _ : state) {
        CoreLoad load(seconds + 5); // bounded: stops by itself even if we do not
        run = runOn(clock, seconds);
        load.stop();
        state.SetIterationTime(seconds);
    }
    std::fprintf(stderr, "bench_motion: %s: %s\n", qPrintable(key), qPrintable(obtained(clock)));
    report(state, run, key, what, 8.0, seconds);
}

void BM_MotionTick_AllCoresBusy(benchmark::State &state) {
    loaded(state, liveDeck().services().clock().preciseClock(), QStringLiteral("3b"), busy());
}

// What an unprivileged process gets: the clock the program picks then (the UI thread's timers),
// and the timing thread at normal policy it passes over.
void unprivileged(benchmark::State &state, bool timingThread) {
    liveDeck();
#ifdef __linux__
    const bool had = setNiceCapability(false);
    SystemClock system; // chooses, and the timing thread starts, without the capability
    std::unique_ptr<PreciseClock> thread;
    if (timingThread)
        thread = std::make_unique<PreciseClock>();
    Clock &clock = thread ? static_cast<Clock &>(*thread) : system.preciseClock();
    setNiceCapability(had);
    const bool limits = limitAboveZero(RLIMIT_RTPRIO) || limitAboveZero(RLIMIT_NICE);
    loaded(state, clock, timingThread ? QStringLiteral("3d") : QStringLiteral("3c"),
           busy() +
               (limits ? QStringLiteral(", no CAP_SYS_NICE (rlimits allow more)")
                       : QStringLiteral(", unprivileged")) +
               QStringLiteral(", ") + obtained(clock));
#else
    Q_UNUSED(timingThread);
    state.SkipWithError("Linux only");
#endif
}

void BM_MotionTick_AllCoresBusy_Unprivileged(benchmark::State &state) {
    unprivileged(state, false);
}

void BM_MotionTick_AllCoresBusy_UnprivilegedTimingThread(benchmark::State &state) {
    unprivileged(state, true);
}

// What an animating window does to the UI thread with software rendering (a tile's name
// scrolling under the pointer costs more than a frame): busy `busyMs` out of every `everyMs`.
class UiLoad {
public:
    UiLoad(int busyMs, int everyMs) {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(everyMs);
        QObject::connect(&m_timer, &QTimer::timeout, [busyMs] {
            const double until = nowMs() + busyMs;
            while (nowMs() < until) {
            }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// Unprivileged, spare cores, the UI thread busy 100 ms out of every 130: the frames must still
// leave on time, since neither their timing nor their write needs the UI thread.
void BM_MotionTick_UiThreadBusy_Unprivileged(benchmark::State &state) {
    liveDeck();
#ifdef __linux__
    const bool had = setNiceCapability(false);
    SystemClock system; // its timing thread starts without the capability
    Clock &clock = system.preciseClock();
    setNiceCapability(had);
    const double seconds = envSeconds("KUMOPAD_BENCH_MOTION_SECONDS", 60);
    Run run;
    for (auto _ : state) {
        UiLoad load(100, 130);
        run = runOn(clock, seconds);
        state.SetIterationTime(seconds);
    }
    report(state, run, QStringLiteral("3e"),
           QStringLiteral("UI thread busy 100 ms of every 130 ms, unprivileged, ") +
               obtained(clock),
           8.0, seconds);
#else
    state.SkipWithError("Linux only");
#endif
}

} // namespace

BENCHMARK(BM_MotionTick_UiThreadBusy_Unprivileged)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_MotionTick_Idle)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_MotionTick_AllCoresBusy)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_MotionTick_AllCoresBusy_Unprivileged)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_MotionTick_AllCoresBusy_UnprivilegedTimingThread)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

KUMOPAD_BENCH_MAIN(QGuiApplication)
