// Figure 1: firing a hotkey and saving the profile with a large stored configuration
// (100 model profiles of 150 hotkeys, 40 of them per profile with an uploaded picture of about
// 20 KB), through the state container's own save. Measured beside the whole-record
// read-modify-write that each change used to cost, and beside the durable-commit floor of the
// disk the store is on.

#include "benchsupport.h"

#include "base/clock.h"
#include "resources/texts.h"
#include "state/runtime.h"
#include "state/services.h"
#include "storage/configstore.h"
#include "storage/kvstore.h"
#include "storage/records.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <unistd.h>

using namespace kumopad;
using namespace kumopad::bench;

namespace {

constexpr int kProfiles = 100;
constexpr int kHotkeys = 150;
constexpr int kPictures = 40;
const QString kModel = QStringLiteral("model-042"); // the model whose profile is saved

// A picture the user uploaded: noise does not compress, so the PNG keeps its size.
QString pictureIcon(quint32 seed) {
    QImage img(72, 72, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, rng.generate() | 0xff000000u);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return QStringLiteral("img:data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

QString modelId(int i) { return QStringLiteral("model-%1").arg(i, 3, 10, QChar('0')); }

// The deck of one model as the state container holds it.
QList<HotkeyEntry> deckOf(const QString &model, const QStringList &pictures) {
    QList<HotkeyEntry> deck;
    for (int i = 0; i < kHotkeys; ++i) {
        HotkeyEntry h;
        h.id = QStringLiteral("%1-hk-%2").arg(model).arg(i);
        h.name = QStringLiteral("【Cat %1】 Hotkey %2").arg(i % 12).arg(i);
        h.type = QStringLiteral("ToggleExpression");
        h.file = QStringLiteral("Expr%1.exp3.json").arg(i);
        h.key = QStringLiteral("—");
        h.enabled = i % 3 == 0;
        h.cooldown = i % 7 == 0 ? 1.5 : 0;
        h.icon = i < kPictures ? pictures.at(i) : QStringLiteral("star");
        h.cat = QStringLiteral("Cat %1").arg(i % 12);
        deck.push_back(h);
    }
    return deck;
}

void fillState(State &s, const QString &model, const QStringList &pictures) {
    s.currentModelId = model;
    s.hotkeys = deckOf(model, pictures);
    s.categories.clear();
    for (int c = 0; c < 12; ++c) {
        Category cat;
        cat.id = cat.name = QStringLiteral("Cat %1").arg(c);
        s.categories.push_back(cat);
    }
    s.pinnedIds = {s.hotkeys[0].id, s.hotkeys[5].id};
    s.hotkeyOrder.clear();
    for (const auto &h : s.hotkeys)
        s.hotkeyOrder << h.id;
    Combo combo;
    combo.id = QStringLiteral("c1700000000000");
    combo.name = QStringLiteral("Combo");
    combo.mode = QStringLiteral("toggle");
    combo.members = {s.hotkeys[1].id, s.hotkeys[2].id};
    combo.icon = QStringLiteral("link");
    s.combos = {combo};
    s.actionOrder = {combo.id};
}

// The stored record of the benchmark: every profile as a save of its deck writes it.
Json bigRecord(const QStringList &pictures) {
    Json record = ConfigStore::defaults();
    record["instances"] = Json::array();
    Json profiles = Json::object();
    for (int i = 0; i < kProfiles; ++i) {
        State s;
        fillState(s, modelId(i), pictures);
        profiles[toStd(modelId(i))] = buildProfile(s).toJson();
    }
    record["modelProfiles"] = std::move(profiles);
    return record;
}

// The write each change used to make: read the whole record, parse it, lay it over the
// defaults, set the profile, write the whole record back.
bool wholeRecordPut(KvStore &kv, const QString &model, const Json &profile) {
    const auto stored = kv.read(QString::fromLatin1(ConfigStore::configKey));
    if (!stored.ok())
        return false;
    Json current = ConfigStore::defaults();
    if (stored.value())
        if (auto parsed = parseJson(*stored.value()); parsed && parsed->is_object())
            current = ConfigStore::overlay(std::move(current), *parsed);
    current["modelProfiles"][toStd(model)] = profile;
    return kv.put(QString::fromLatin1(ConfigStore::configKey), dumpQt(current));
}

struct Fixture {
    QStringList pictures;
    Json record;
    Fixture() {
        for (int i = 0; i < kPictures; ++i)
            pictures << pictureIcon(quint32(1000 + i));
        record = bigRecord(pictures);
    }
    static Fixture &get() {
        static Fixture f;
        return f;
    }
};

// The services on a store at `folder` holding the big record, showing kModel's deck.
struct Saver {
    OfflineServices rig;
    int next = 0;

    explicit Saver(const QString &folder) : rig(Fixture::get().record, folder) {
        rig.store().setState([](State &s) { fillState(s, kModel, Fixture::get().pictures); });
    }
    // What a successful fire does to the store: flip the hotkey's on/off belief, then save.
    void fireAndSave() {
        const int k = next++ % kHotkeys;
        rig.store().setState([k](State &s) { s.hotkeys[k].enabled = !s.hotkeys[k].enabled; });
        rig.services().profiles().saveCurrentProfile();
    }
};

double runSaves(benchmark::State &state, Saver &saver, std::vector<double> &samples) {
    for (auto _ : state) {
        const double t0 = nowMs();
        saver.fireAndSave();
        const double dt = nowMs() - t0;
        samples.push_back(dt);
        state.SetIterationTime(dt / 1000.0);
    }
    return median(samples);
}

double g_rowsMedian = 0;
double g_wholeMedian = 0;

void BM_FireAndSave_ProfileRows(benchmark::State &state) {
    QTemporaryDir dir;
    Saver saver(dir.path());
    std::vector<double> samples;
    g_rowsMedian = runSaves(state, saver, samples);
    // The stored record stays the one logical record.
    const Json stored = *parseJson(*saver.rig.config().storedConfigText());
    if (stored["modelProfiles"].size() != std::size_t(kProfiles))
        state.SkipWithError("the stored record lost profiles");
    state.counters["median_ms"] = g_rowsMedian;
    state.counters["p90_ms"] = percentile(samples, 90);
    reportFigure("1a", "profile save at scale: fire and save, 100 x 150 config (median)",
                 ms(g_rowsMedian), QStringLiteral("<= 2 ms"), g_rowsMedian <= 2.0);
}

void BM_FireAndSave_WholeRecord(benchmark::State &state) {
    QTemporaryDir dir;
    auto kv = KvStore::open(dir.filePath(QStringLiteral("kumopad.sqlite3")));
    kv->put(QString::fromLatin1(ConfigStore::configKey), dumpQt(Fixture::get().record));
    State s;
    fillState(s, kModel, Fixture::get().pictures);
    std::vector<double> samples;
    int next = 0;
    for (auto _ : state) {
        const double t0 = nowMs();
        const int k = next++ % kHotkeys;
        s.hotkeys[k].enabled = !s.hotkeys[k].enabled;
        if (!wholeRecordPut(*kv, kModel, buildProfile(s).toJson()))
            state.SkipWithError("write refused");
        const double dt = nowMs() - t0;
        samples.push_back(dt);
        state.SetIterationTime(dt / 1000.0);
    }
    g_wholeMedian = median(samples);
    state.counters["median_ms"] = g_wholeMedian;
    reportFigure("1b", "profile save at scale: whole-record read-modify-write (median)",
                 ms(g_wholeMedian, 1), QStringLiteral("(reference)"), std::nullopt);
    const double speedup = g_wholeMedian / g_rowsMedian;
    reportFigure("1c", "profile save at scale: speed-up over the whole-record write",
                 QString::number(speedup, 'f', 0) + QStringLiteral("x"), QStringLiteral(">= 10x"),
                 speedup >= 10.0);
}

// The same save on a store in memory-backed files: everything but the device flush.
void BM_FireAndSave_ProfileRowsNoFlush(benchmark::State &state) {
    if (!QFileInfo(QStringLiteral("/dev/shm")).isWritable()) {
        state.SkipWithError("no /dev/shm");
        return;
    }
    QTemporaryDir dir(QStringLiteral("/dev/shm/kumopad-bench-XXXXXX"));
    Saver saver(dir.path());
    std::vector<double> samples;
    const double m = runSaves(state, saver, samples);
    state.counters["median_ms"] = m;
    reportFigure("1d", "profile save at scale: the same on tmpfs, no device flush (median)", ms(m),
                 QStringLiteral("<= 2 ms"), m <= 2.0);
}

// The same save on the same disk with commits that survive a crash of the program but are
// flushed to the device only at checkpoints (SQLite synchronous=NORMAL): what would meet the
// target where the device flush alone costs more than 2 ms.
void BM_FireAndSave_ProfileRowsCrashSafe(benchmark::State &state) {
    QTemporaryDir dir;
    Saver saver(dir.path());
    {
        QSqlDatabase db = QSqlDatabase::database(saver.rig.kv().connectionName(), false);
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
    std::vector<double> samples;
    const double m = runSaves(state, saver, samples);
    state.counters["median_ms"] = m;
    reportFigure("1h",
                 "profile save at scale: same disk, flushed at checkpoints only "
                 "(synchronous=NORMAL; not shipped) (median)",
                 ms(m), QStringLiteral("<= 2 ms"), m <= 2.0);
}

// Where a save's time goes: the state change, building the profile from the state (as the
// state container's save does), and the store write (cutting out the pictures, comparing them
// with the stored ones, the profile row's JSON text and the commit).
void BM_SaveBreakdown(benchmark::State &state) {
    QTemporaryDir dir(QStringLiteral("/dev/shm/kumopad-bench-XXXXXX"));
    Saver saver(dir.isValid() ? dir.path() : QDir::tempPath());
    saver.rig.services()
        .profiles()
        .saveCurrentProfile(); // the first save after loading moves the pictures
    std::vector<double> change, build, put;
    int next = 0;
    for (auto _ : state) {
        const int k = next++ % kHotkeys;
        double t0 = nowMs();
        saver.rig.store().setState([k](State &s) { s.hotkeys[k].enabled = !s.hotkeys[k].enabled; });
        change.push_back(nowMs() - t0);
        t0 = nowMs();
        const ModelProfile profile = buildProfile(saver.rig.store().state());
        build.push_back(nowMs() - t0);
        t0 = nowMs();
        saver.rig.config().putModelProfile(kModel, profile);
        put.push_back(nowMs() - t0);
        state.SetIterationTime((change.back() + build.back() + put.back()) / 1000.0);
    }
    state.counters["change_ms"] = median(change);
    state.counters["build_ms"] = median(build);
    state.counters["put_ms"] = median(put);
    reportFigure(
        "1g",
        "profile save on tmpfs, parts (median): state change / profile built / "
        "store write",
        QStringLiteral("%1 / %2 / %3").arg(ms(median(change)), ms(median(build)), ms(median(put))),
        QStringLiteral("(breakdown)"), std::nullopt);
}

// One durable commit of a tiny row, and one 4 KB write with fdatasync, on the store's disk:
// the floor under any save that is durable at once.
void BM_DurableCommitFloor(benchmark::State &state) {
    QTemporaryDir dir;
    auto kv = KvStore::open(dir.filePath(QStringLiteral("kumopad.sqlite3")));
    std::vector<double> commits;
    std::vector<double> syncs;
    QFile raw(dir.filePath(QStringLiteral("raw")));
    raw.open(QIODevice::ReadWrite);
    const QByteArray page(4096, 'x');
    int n = 0;
    for (auto _ : state) {
        double t0 = nowMs();
        kv->put(QStringLiteral("k"), QString::number(n++));
        commits.push_back(nowMs() - t0);
        t0 = nowMs();
        raw.seek(0);
        raw.write(page);
        raw.flush();
        ::fdatasync(raw.handle());
        syncs.push_back(nowMs() - t0);
        state.SetIterationTime(commits.back() / 1000.0);
    }
    state.counters["commit_ms"] = median(commits);
    state.counters["fdatasync_ms"] = median(syncs);
    reportFigure("1e", "durable commit of a tiny row on the store's disk (median)",
                 ms(median(commits)), QStringLiteral("(floor)"), std::nullopt);
    reportFigure("1f", "4 KB write + fdatasync on the store's disk (median)", ms(median(syncs)),
                 QStringLiteral("(floor)"), std::nullopt);
}

} // namespace

BENCHMARK(BM_DurableCommitFloor)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FireAndSave_ProfileRows)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FireAndSave_WholeRecord)
    ->Iterations(6)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FireAndSave_ProfileRowsNoFlush)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_FireAndSave_ProfileRowsCrashSafe)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveBreakdown)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

KUMOPAD_BENCH_MAIN(QGuiApplication)
