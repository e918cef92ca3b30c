// Figure 2 (start-up and memory): build/bin/kumopad started offscreen against a simulator whose
// model has 200 hotkeys (KUMOPAD_BENCH_STARTUP_HOTKEYS for another size), in a home of its own.
// Measured from starting the process to the line the main window logs at its first frame, and to
// the first frame whose scene was taken in after the simulator answered the hotkey list (the
// deck; not a frame already under way when the list came); resident memory 1.5 s
// after that frame, with its parts from /proc/<pid>/smaps_rollup: private dirty pages (the heap,
// the JavaScript heap, window buffers: ours to reduce) and clean pages (library code and fonts as
// read from disk; whether they count as shared depends on what else runs on the machine, so they
// are given together).

#include "benchsupport.h"

#include "storage/configstore.h"
#include "storage/kvstore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>

using namespace kumopad;
using namespace kumopad::bench;

namespace {

int deckSize() { return envInt("KUMOPAD_BENCH_STARTUP_HOTKEYS", 200); }

struct Run {
    double firstFrame = NAN;
    double deckFrame = NAN;
    double rssMb = NAN;
    double privateDirtyMb = NAN;
    double cleanMb = NAN; // private and shared clean
};

// One field of /proc/<pid>/smaps_rollup in megabytes, NAN when unknown.
double rollupMb(const QByteArray &rollup, const QByteArray &field) {
    for (const QByteArray &line : rollup.split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return NAN;
}

struct Home {
    QTemporaryDir root;
    QString simLog = root.filePath(QStringLiteral("fake-vts.log"));
    Simulator sim;
    bool ok = false;
    Home() {
        const QString catalogue = root.filePath(QStringLiteral("models.json"));
        if (!writeSimulatorCatalogue(
                catalogue, {simulatorModel(QStringLiteral("deck-200"), deckSize(), 40)}) ||
            !sim.start(catalogue, simLog))
            return;
        auto kv = openHomeStore(root);
        if (!kv)
            return;
        ConfigStore config(*kv);
        Json record = ConfigStore::defaults();
        record["instances"] = Json::array(
            {Json{{"id", "i1"}, {"port", sim.port()}, {"label", "Bench"}, {"authToken", nullptr}}});
        ok = config.saveConfig(record);
    }
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", root.filePath(QStringLiteral("home")));
        env.remove("USERPROFILE");
        env.insert("XDG_DATA_HOME", root.filePath(QStringLiteral("data")));
        env.insert("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")));
        env.insert("XDG_CACHE_HOME", root.filePath(QStringLiteral("cache")));
        env.insert("XDG_RUNTIME_DIR", root.filePath(QStringLiteral("runtime")));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_LOGGING_RULES", "kumopad.frames.debug=true");
        return env;
    }
    // Wall time of the last hotkey list the simulator sent, after `since`.
    qint64 hotkeyListAt(qint64 since) const {
        QFile f(simLog);
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        qint64 at = -1;
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (!line.contains("\"out\"") || !line.contains("HotkeysInCurrentModelResponse"))
                continue;
            const auto j = parseJson(line);
            if (j && j->value("ts", qint64(0)) >= since && at < 0)
                at = j->value("ts", qint64(0));
        }
        return at;
    }
};

Run startOnce(Home &home) {
    Run run;
    QProcess app;
    app.setProcessEnvironment(home.environment());
    app.setProcessChannelMode(QProcess::SeparateChannels);
    FrameLog frames;
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch();
    app.start(QStringLiteral(KUMOPAD_BENCH_APP), {});
    if (!app.waitForStarted(5000))
        return run;
    // The deck frame: the first frame whose scene was taken in after the hotkey list came.
    qint64 deckAt = -1, deckFrame = -1;
    spinUntil(
        [&] {
            app.readAllStandardOutput();
            frames.feed(app.readAllStandardError());
            if (deckAt < 0)
                deckAt = home.hotkeyListAt(t0);
            if (deckAt >= 0 && deckFrame < 0)
                deckFrame = frames.frameSyncedAfter(deckAt);
            return frames.firstFrame() >= 0 && deckFrame >= 0;
        },
        20000);
    const qint64 first = frames.firstFrame();
    if (first >= 0)
        run.firstFrame = double(first - t0);
    if (deckFrame >= 0) {
        run.deckFrame = double(deckFrame - t0);
        spinFor(1500);
        run.rssMb = double(residentKb(app.processId())) / 1024.0;
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(app.processId()));
        if (rollup.open(QIODevice::ReadOnly)) {
            const QByteArray text = rollup.readAll();
            run.privateDirtyMb = rollupMb(text, "Private_Dirty");
            run.cleanMb = rollupMb(text, "Private_Clean") + rollupMb(text, "Shared_Clean");
        }
    }
    stopProcess(app);
    return run;
}

void BM_StartUp(benchmark::State &state) {
    static Home home;
    if (!home.ok) {
        state.SkipWithError("no simulator or store");
        return;
    }
    startOnce(home); // the first start is granted its token and warms the caches
    std::vector<double> first, deck, rss, dirty, clean;
    for (auto _ : state) {
        const Run r = startOnce(home);
        if (!std::isnan(r.firstFrame))
            first.push_back(r.firstFrame);
        if (!std::isnan(r.deckFrame))
            deck.push_back(r.deckFrame);
        if (!std::isnan(r.rssMb))
            rss.push_back(r.rssMb);
        if (!std::isnan(r.privateDirtyMb + r.cleanMb)) {
            dirty.push_back(r.privateDirtyMb);
            clean.push_back(r.cleanMb);
        }
        state.SetIterationTime((std::isnan(r.firstFrame) ? 0 : r.firstFrame) / 1000.0);
    }
    const double f = median(first), d = median(deck), m = median(rss);
    state.counters["first_frame_ms"] = f;
    state.counters["deck_frame_ms"] = d;
    state.counters["rss_mb"] = m;
    reportFigure("2a",
                 QStringLiteral("start-up to the first frame of the full window (median of %1)")
                     .arg(first.size()),
                 ms(f, 0), QStringLiteral("<= 500 ms"), !first.empty() && f <= 500);
    reportFigure(
        "2b",
        QStringLiteral("start-up to the first frame with the %1-hotkey deck (median of %2)")
            .arg(deckSize())
            .arg(deck.size()),
        ms(d, 0), QStringLiteral("<= 500 ms"), !deck.empty() && d <= 500);
    reportFigure(
        "2c",
        QStringLiteral("resident memory after the deck is shown (median of %1)").arg(rss.size()),
        QString::number(m, 'f', 1) + QStringLiteral(" MB"), QStringLiteral("<= 90 MB"),
        !rss.empty() && m <= 90);
    if (!dirty.empty()) {
        auto mb = [](double v) { return QString::number(v, 'f', 1); };
        reportFigure(
            "2cm",
            QStringLiteral("resident memory after the deck is shown, parts (median of %1): "
                           "private dirty (heap, script heap, window buffers) / clean (libraries "
                           "and fonts)")
                .arg(dirty.size()),
            mb(median(dirty)) + QStringLiteral(" / ") + mb(median(clean)) + QStringLiteral(" MB"),
            QStringLiteral("(breakdown)"), std::nullopt);
    }
}

} // namespace

BENCHMARK(BM_StartUp)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

KUMOPAD_BENCH_MAIN(QGuiApplication)
