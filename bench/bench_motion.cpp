// Figure 3: the idle-motion tick on the real clock, with 4 connected instances (simulators on
// loopback), on an idle machine and with every core busy. The period is the time between two
// InjectParameterDataRequest frames handed to the same session's socket. 60 s each by default
// in the full run; KUMOPAD_BENCH_MOTION_SECONDS shortens it (run.sh uses 15 s unless told).

#include "benchsupport.h"

#include "engine/engine.h"
#include "motion/idlemotion.h"
#include "store/appstore.h"

#include <QGuiApplication>
#include <QThread>

#include <cmath>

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

// Tick periods of every session over `seconds` of idle motion.
std::vector<double> periods(double seconds) {
    LiveDeck &deck = liveDeck();
    IdleMotionOptions options;
    options.paramIds = {QStringLiteral("FaceAngleX"), QStringLiteral("FaceAngleY"),
                        QStringLiteral("FaceAngleZ")};
    options.eye = EyeOptions{true};
    deck.log().clear();
    deck.engine().motion().startIdleMotion(options);
    spinFor(int(seconds * 1000));
    deck.engine().motion().stopIdleMotion();
    spinFor(100);
    std::vector<double> out;
    for (const auto &socket : deck.log().sockets) {
        double last = -1;
        for (const auto &frame : socket) {
            if (!frame.sent || !frame.text.contains(QLatin1String("InjectParameterDataRequest")))
                continue;
            if (last >= 0)
                out.push_back(frame.at - last);
            last = frame.at;
        }
    }
    return out;
}

void report(benchmark::State &state, const std::vector<double> &p, const QString &key,
            const QString &what, double p99Limit, double seconds) {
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
}

void BM_MotionTick_Idle(benchmark::State &state) {
    const double seconds = envSeconds("KUMOPAD_BENCH_MOTION_SECONDS", 60);
    std::vector<double> p;
    for (auto _ : state) {
        p = periods(seconds);
        state.SetIterationTime(seconds);
    }
    report(state, p, QStringLiteral("3a"), QStringLiteral("idle machine"), 4.0, seconds);
}

void BM_MotionTick_AllCoresBusy(benchmark::State &state) {
    const double seconds = envSeconds("KUMOPAD_BENCH_MOTION_SECONDS", 60);
    std::vector<double> p;
    for (auto _ : state) {
        CoreLoad load(seconds + 5); // bounded: stops by itself even if we do not
        p = periods(seconds);
        load.stop();
        state.SetIterationTime(seconds);
    }
    report(state, p, QStringLiteral("3b"),
           QStringLiteral("every core busy (%1 busy threads)").arg(QThread::idealThreadCount()),
           8.0, seconds);
}

} // namespace

BENCHMARK(BM_MotionTick_Idle)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_MotionTick_AllCoresBusy)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

KUMOPAD_BENCH_MAIN(QGuiApplication)
