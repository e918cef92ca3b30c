// Figure 6: the model file search (read_vts_model) over a home folder with 300 model folders,
// 100 under Documents/Live2DModels and 40 in each of the 5 Steam libraries that
// libraryfolders.vdf names, each with a settings file of 64 KB and a 20 KB icon. The search
// runs on a worker thread; the longest stall of the calling thread's event loop while it runs
// is measured with a 1 ms timer.

#include "benchsupport.h"

#include "host/modellookup.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

using namespace kumopad;
using namespace kumopad::bench;

namespace {

constexpr int kHomeModels = 100;
constexpr int kLibraries = 5;
constexpr int kModelsPerLibrary = 40;
const QString kSettingsSuffix = QStringLiteral(".vtube.json");

bool writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

struct Home {
    QTemporaryDir root;
    QString home = root.filePath(QStringLiteral("home"));
    QString lastModel; // settings file name of a model in the last library

    Home() {
        QByteArray settings(64 * 1024, ' ');
        settings.replace(0, 2, "{}");
        const QByteArray icon(20 * 1024, '\x89');
        auto addModel = [&](const QString &folder, const QString &name) {
            writeFile(QDir(folder).filePath(name + QStringLiteral("/") + name + kSettingsSuffix),
                      settings);
            writeFile(QDir(folder).filePath(name + QStringLiteral("/icon.png")), icon);
        };
        const QString documents = QDir(home).filePath(QStringLiteral("Documents/Live2DModels"));
        for (int i = 0; i < kHomeModels; ++i)
            addModel(documents, QStringLiteral("HomeModel%1").arg(i));

        QByteArray vdf = "\"libraryfolders\"\n{\n";
        for (int l = 0; l < kLibraries; ++l) {
            const QString library = root.filePath(QStringLiteral("library%1").arg(l));
            vdf += QStringLiteral(
                       "\t\"%1\"\n\t{\n\t\t\"path\"\t\t\"%2\"\n\t\t\"label\"\t\t\"\"\n\t}\n")
                       .arg(l)
                       .arg(library)
                       .toUtf8();
            const QString models = QDir(library).filePath(
                QStringLiteral("steamapps/common/VTube Studio/VTube Studio_Data/"
                               "StreamingAssets/Live2DModels"));
            for (int i = 0; i < kModelsPerLibrary; ++i)
                addModel(models, QStringLiteral("Lib%1Model%2").arg(l).arg(i));
        }
        vdf += "}\n";
        writeFile(QDir(home).filePath(QStringLiteral(".steam/steam/steamapps/libraryfolders.vdf")),
                  vdf);
        lastModel = QStringLiteral("Lib%1Model%2").arg(kLibraries - 1).arg(kModelsPerLibrary - 1) +
                    kSettingsSuffix;
        qputenv("HOME", QFile::encodeName(home));
        qunsetenv("USERPROFILE");
    }
};

// One search through the asynchronous entry point, with the event loop running meanwhile.
struct Timed {
    double total = 0;
    double longestStall = 0;
    bool found = false;
};

// A coroutine function, not a capturing lambda: the frame must not refer to a closure that is
// gone once the first suspension returns.
QCoro::Task<> searchInto(QString name, double t0, Timed *out, bool *done) {
    const ModelLookupResult r =
        co_await readVtsModelAsync(name, QStringLiteral("icon.png"), QString());
    out->total = nowMs() - t0;
    out->found = r.found;
    *done = true;
}

Timed searchOnce(const QString &name) {
    Timed out;
    double lastTick = nowMs();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double t = nowMs();
        out.longestStall = std::max(out.longestStall, t - lastTick);
        lastTick = t;
    });
    ticker.start();
    bool done = false;
    const double t0 = nowMs();
    auto task = searchInto(name, t0, &out, &done);
    spinUntil([&] { return done; }, 10000);
    out.longestStall = std::max(out.longestStall, nowMs() - lastTick);
    return out;
}

void runSearch(benchmark::State &state, const QString &key, const QString &what, bool expectFound) {
    static Home home;
    const QString name = expectFound ? home.lastModel : QStringLiteral("Missing.vtube.json");
    searchOnce(name); // the first pass fills the page cache, as a running system has it
    std::vector<double> totals, stalls;
    for (auto _ : state) {
        const Timed t = searchOnce(name);
        if (t.found != expectFound)
            state.SkipWithError("unexpected search result");
        totals.push_back(t.total);
        stalls.push_back(t.longestStall);
        state.SetIterationTime(t.total / 1000.0);
    }
    const double m = median(totals);
    state.counters["median_ms"] = m;
    state.counters["stall_ms"] = maxOf(stalls);
    reportFigure(key,
                 QStringLiteral("model search, 300 folders, 5 libraries: %1 (median)").arg(what),
                 ms(m), QStringLiteral("<= 30 ms"), m <= 30.0);
    reportFigure(key + QStringLiteral("s"),
                 QStringLiteral("model search: %1, longest UI-thread stall meanwhile").arg(what),
                 ms(maxOf(stalls)), QStringLiteral("off the UI thread (< 16 ms)"),
                 maxOf(stalls) < 16.0);
}

void BM_ModelSearch_LastLibrary(benchmark::State &state) {
    runSearch(state, QStringLiteral("6a"), QStringLiteral("found in the last library"), true);
}
void BM_ModelSearch_NotFound(benchmark::State &state) {
    runSearch(state, QStringLiteral("6b"), QStringLiteral("not found, every folder visited"),
              false);
}

} // namespace

BENCHMARK(BM_ModelSearch_LastLibrary)
    ->Iterations(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelSearch_NotFound)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

KUMOPAD_BENCH_MAIN(QGuiApplication)
