// Figure 2 (growth): the perma loop with zero delays, idle motion at 30 Hz and 3 connected
// instances (simulators on loopback), run bounded and scaled down: resident memory sampled every
// 5 s after a warm-up, its growth the least-squares slope of the samples extrapolated to one
// hour. The state container, engine, sessions and store run as in the program; the QML views do
// not take part. KUMOPAD_BENCH_SOAK_SECONDS sets the measured time (run.sh: 120 s unless told).
//
// Each sample first hands the allocator's free pages back to the system (malloc_trim): what the
// arenas of the UI, socket and timing threads keep after a busier moment is not memory the
// program holds, and one such step of 100-200 kB between two readings reads as several MB an
// hour once a 2-minute run is scaled up. The heap in use (mallinfo2) is given beside it.

#include "benchsupport.h"

#include "engine/engine.h"
#include "motion/idlemotion.h"
#include "state/appstore.h"
#include "storage/records.h"

#include <QGuiApplication>

#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace kumopad;
using namespace kumopad::bench;

namespace {

struct Sample {
    double seconds;
    double residentKb;
    double heapKb; // 0 where the allocator does not say
};

Sample takeSample(double seconds) {
    Sample s{seconds, 0, 0};
#if defined(__GLIBC__)
    malloc_trim(0);
#if __GLIBC_PREREQ(2, 33)
    const struct mallinfo2 info = mallinfo2();
    s.heapKb = double(info.uordblks + info.hblkhd) / 1024.0;
#endif
#endif
    s.residentKb = double(residentKb());
    return s;
}

// Least-squares slope of `value` over the samples' time, per second.
double slopePerSecond(const std::vector<Sample> &samples, double Sample::*value) {
    const double n = double(samples.size());
    if (n < 2)
        return 0;
    double st = 0, sv = 0;
    for (const Sample &s : samples) {
        st += s.seconds;
        sv += s.*value;
    }
    const double mt = st / n, mv = sv / n;
    double num = 0, den = 0;
    for (const Sample &s : samples) {
        num += (s.seconds - mt) * (s.*value - mv);
        den += (s.seconds - mt) * (s.seconds - mt);
    }
    return den > 0 ? num / den : 0;
}

void BM_Soak(benchmark::State &state) {
    const double seconds = envSeconds("KUMOPAD_BENCH_SOAK_SECONDS", 600);
    LiveDeck deck;
    if (!deck.start(3, 200)) {
        state.SkipWithError("the simulated instances did not connect");
        return;
    }
    deck.log().keepText = false;
    Schedule loop;
    loop.id = QStringLiteral("__perma");
    loop.name = QStringLiteral("Perma");
    loop.playMode = QStringLiteral("loop");
    for (int i = 0; i < 4; ++i) {
        ScheduleStep step;
        step.action = QStringLiteral("hotkey");
        step.target = deck.hotkeyId(i);
        loop.steps.push_back(step);
    }
    deck.engine().schedules().setPermaLoop(loop);
    deck.engine().schedules().startPermaLoop();
    IdleMotionOptions motion;
    motion.paramIds = {QStringLiteral("FaceAngleX"), QStringLiteral("FaceAngleY"),
                       QStringLiteral("FaceAngleZ")};
    motion.eye = EyeOptions{true};
    deck.engine().motion().startIdleMotion(motion);

    std::vector<Sample> samples;
    for (auto _ : state) {
        spinFor(15000); // warm-up: caches, pools and the WAL reach their working size
        deck.log().clear();
        const double t0 = nowMs();
        samples.push_back(takeSample(0));
        while (nowMs() - t0 < seconds * 1000) {
            spinFor(5000);
            deck.log().clear();
            samples.push_back(takeSample((nowMs() - t0) / 1000.0));
        }
        state.SetIterationTime(seconds);
    }
    deck.engine().motion().stopIdleMotion();
    deck.engine().schedules().stopPermaLoop();
    const Sample &first = samples.front();
    const Sample &last = samples.back();
    const double perHour = slopePerSecond(samples, &Sample::residentKb) * 3600.0 / 1024.0;
    const double heapPerHour = slopePerSecond(samples, &Sample::heapKb) * 3600.0 / 1024.0;
    state.counters["start_mb"] = first.residentKb / 1024.0;
    state.counters["growth_mb"] = (last.residentKb - first.residentKb) / 1024.0;
    state.counters["heap_mb_per_h"] = heapPerHour;
    reportFigure("2d",
                 QStringLiteral("growth over %1 s of perma loop + idle motion + 3 instances "
                                "(resident %2 -> %3 MB, %4 samples after malloc_trim), "
                                "slope extrapolated to 1 h")
                     .arg(seconds)
                     .arg(first.residentKb / 1024.0, 0, 'f', 2)
                     .arg(last.residentKb / 1024.0, 0, 'f', 2)
                     .arg(samples.size()),
                 QString::number(perHour, 'f', 2) + QStringLiteral(" MB"),
                 QStringLiteral("<= 2 MB"), perHour <= 2.0);
    if (first.heapKb > 0)
        reportFigure("2dh",
                     QStringLiteral("heap in use over the same run (%1 -> %2 MB), slope "
                                    "extrapolated to 1 h")
                         .arg(first.heapKb / 1024.0, 0, 'f', 2)
                         .arg(last.heapKb / 1024.0, 0, 'f', 2),
                     QString::number(heapPerHour, 'f', 2) + QStringLiteral(" MB"),
                     QStringLiteral("(info)"), std::nullopt);
}

} // namespace

BENCHMARK(BM_Soak)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

KUMOPAD_BENCH_MAIN(QGuiApplication)
