// Figure 2 (growth): the perma loop with zero delays, idle motion at 30 Hz and 3 connected
// instances (simulators on loopback), run bounded and scaled down: resident memory after a
// warm-up and at the end, growth extrapolated linearly to one hour. The state container,
// engine, sessions and store run as in the program; the QML views do not take part.
// KUMOPAD_BENCH_SOAK_SECONDS sets the measured time (run.sh: 120 s unless told).

#include "benchsupport.h"

#include "engine/engine.h"
#include "motion/idlemotion.h"
#include "state/appstore.h"
#include "storage/records.h"

#include <QGuiApplication>

using namespace kumopad;
using namespace kumopad::bench;

namespace {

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

    double start = 0, end = 0;
    for (auto _ : state) {
        spinFor(15000); // warm-up: caches, pools and the WAL reach their working size
        deck.log().clear();
        start = double(residentKb());
        const double t0 = nowMs();
        while (nowMs() - t0 < seconds * 1000) {
            spinFor(5000);
            deck.log().clear();
        }
        end = double(residentKb());
        state.SetIterationTime(seconds);
    }
    deck.engine().motion().stopIdleMotion();
    deck.engine().schedules().stopPermaLoop();
    const double growthMb = (end - start) / 1024.0;
    const double perHour = growthMb * 3600.0 / seconds;
    state.counters["start_mb"] = start / 1024.0;
    state.counters["growth_mb"] = growthMb;
    reportFigure("2d",
                 QStringLiteral("growth over %1 s of perma loop + idle motion + 3 instances "
                                "(resident %2 -> %3 MB), extrapolated to 1 h")
                     .arg(seconds)
                     .arg(start / 1024.0, 0, 'f', 1)
                     .arg(end / 1024.0, 0, 'f', 1),
                 QString::number(perHour, 'f', 2) + QStringLiteral(" MB"),
                 QStringLiteral("<= 2 MB"), perHour <= 2.0);
}

} // namespace

BENCHMARK(BM_Soak)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

KUMOPAD_BENCH_MAIN(QGuiApplication)
