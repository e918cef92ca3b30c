#pragma once

// Shared pieces of the benchmarks: the figures file, statistics over samples, the simulator
// processes, a host that answers without a desktop, sockets that note when they send and
// receive, and a bounded load on every core.

#include "base/host.h"
#include "base/json.h"
#include "base/vtssocket.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kumopad {
class KvStore;
}

namespace kumopad::bench {

// One row of the results table, appended to the file named by KUMOPAD_BENCH_FIGURES (tab
// separated: key, figure, measured, target, verdict). `met` empty: a figure for information.
void reportFigure(const QString &key, const QString &figure, const QString &measured,
                  const QString &target, std::optional<bool> met);
QString ms(double value, int decimals = 2);

// Samples in any unit.
double median(std::vector<double> samples);
double percentile(std::vector<double> samples, double p); // p in [0, 100]
double maxOf(const std::vector<double> &samples);

// Seconds a long-running figure runs, from the environment (a shorter run by default).
double envSeconds(const char *name, double fallback);
int envInt(const char *name, int fallback);

// Monotonic time in milliseconds with sub-millisecond resolution.
double nowMs();

// Runs the event loop until `done` holds or `timeoutMs` passed; whether it holds.
bool spinUntil(const std::function<bool()> &done, int timeoutMs);
void spinFor(int ms);

// A model for the simulator's catalogue: `hotkeys` hotkeys spread over `categories` name
// prefixes ("【Cat 03】 Hotkey 0042").
Json simulatorModel(const QString &modelId, int hotkeys, int categories);
// Writes a catalogue with the given models (the first is loaded) to `path`.
bool writeSimulatorCatalogue(const QString &path, const QList<Json> &models);

// Makes the folders of a private home under `root` (home, data, config, cache, runtime; the last
// one the owner's only) and opens the store where the program started with that home looks for
// it; null when it cannot be opened.
std::unique_ptr<kumopad::KvStore> openHomeStore(const QTemporaryDir &root);

// One simulated VTube Studio on a free loopback port, granting tokens at once. It ends when
// this object goes (and by itself when our end of its standard input closes).
class Simulator {
public:
    Simulator() = default;
    ~Simulator();
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;
    bool start(const QString &catalogue, const QString &logFile = {});
    int port() const { return m_port; }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    int m_port = 0;
};

// No model files on this machine and nothing else of a desktop: the idle Host as it is.
using QuietHost = Host;

// Times of every frame sent and received on the sockets of one factory, by socket, in ms
// (nowMs()).
struct SocketLog {
    struct Frame {
        double at;
        bool sent;
        QString text;
    };
    std::mutex mutex; // frames come from the UI thread and from the motion's timing thread
    std::vector<std::vector<Frame>> sockets;
    bool keepText = true;
    void clear() {
        std::lock_guard lock(mutex);
        for (auto &s : sockets)
            s.clear();
    }
};
// Real WebSockets, each send and receive noted in `log`.
VtsSocketFactory loggedWebSocketFactory(std::shared_ptr<SocketLog> log);

// Keeps every core busy with a bounded loop until stopped or `maxSeconds` passed.
class CoreLoad {
public:
    explicit CoreLoad(double maxSeconds);
    ~CoreLoad();
    void stop();
    int threads() const { return int(m_threads.size()); }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// Asks a running process to end (SIGTERM) and kills it when it has not after `graceMs`.
void stopProcess(QProcess &process, int graceMs = 3000);

// Resident memory of a process in kilobytes (VmRSS), 0 when unknown.
qint64 residentKb(qint64 pid = 0);

// The wall time (ms) a line of the program's diagnostic log was written
// ("2026-01-01T12:00:00.123Z INFO ..."); -1 for other lines.
qint64 logLineTime(const QByteArray &line);

// The program's window frames, read from its diagnostic log as it comes (the program runs with
// QT_LOGGING_RULES="kumopad.frames.debug=true"): the first frame shown, and each frame with the
// time its scene was taken in ("sync"), so a frame already under way when something changed can
// be told from the one that shows the change.
class FrameLog {
public:
    // Takes the next piece of the log; complete lines that are not frame lines go to `other`.
    void feed(const QByteArray &text, const std::function<void(const QByteArray &)> &other = {});
    qint64 firstFrame() const { return m_firstFrame; } // wall ms, -1 before it
    qsizetype frameCount() const { return qsizetype(m_frames.size()); }
    // The first frame whose scene was taken in after `since` (wall ms): when it was on screen,
    // -1 while there is none.
    qint64 frameSyncedAfter(qint64 since) const;

private:
    QByteArray m_pending;
    qint64 m_firstFrame = -1;
    qint64 m_lastSync = -1;
    std::vector<std::pair<qint64, qint64>> m_frames; // (sync, swapped) wall ms
};

} // namespace kumopad::bench

// main() for a benchmark executable: the given application type, then Google Benchmark.
#define KUMOPAD_BENCH_MAIN(AppType)                                                                \
    int main(int argc, char **argv) {                                                              \
        AppType app(argc, argv);                                                                   \
        ::benchmark::Initialize(&argc, argv);                                                      \
        ::benchmark::RunSpecifiedBenchmarks();                                                     \
        ::benchmark::Shutdown();                                                                   \
        return 0;                                                                                  \
    }

namespace kumopad {
class AppStore;
class ConfigStore;
class Services;
class Engine;
class KvStore;
class SystemClock;
class Translator;
struct Runtime;
} // namespace kumopad

namespace kumopad::bench {

// The services on real time with no VTube Studio (no socket ever opens), on a store in `folder`
// (a temporary one of its own when empty) holding `record` (the defaults without instances
// when null), with the engine.
class OfflineServices {
public:
    explicit OfflineServices(const Json &record = nullptr, const QString &folder = {});
    ~OfflineServices();
    Services &services() { return *m_services; }
    AppStore &store();
    Engine &engine() { return *m_engine; }
    ConfigStore &config() { return *m_config; }
    KvStore &kv() { return *m_kv; }
    Host &host() { return m_host; }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<KvStore> m_kv;
    std::unique_ptr<ConfigStore> m_config;
    std::unique_ptr<SystemClock> m_clock;
    QuietHost m_host;
    std::unique_ptr<Translator> m_translator;
    std::unique_ptr<Runtime> m_runtime;
    std::unique_ptr<Services> m_services;
    std::unique_ptr<Engine> m_engine;
};

// The services with their state container and the engine on real time, connected over loopback to
// `instances` simulators that all serve one model with `hotkeys` hotkeys in 40 categories.
class LiveDeck {
public:
    LiveDeck();
    ~LiveDeck();
    bool start(int instances, int hotkeys);
    Services &services() { return *m_services; }
    AppStore &store();
    Engine &engine() { return *m_engine; }
    SocketLog &log() { return *m_log; }
    QString hotkeyId(int i) const;
    // The message log of each simulator (what it received, as it received it).
    const QStringList &simulatorLogs() const { return m_simulatorLogs; }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<KvStore> m_kv;
    std::unique_ptr<ConfigStore> m_config;
    std::unique_ptr<SystemClock> m_clock;
    QuietHost m_host;
    std::unique_ptr<Translator> m_translator;
    std::unique_ptr<Runtime> m_runtime;
    std::shared_ptr<SocketLog> m_log = std::make_shared<SocketLog>();
    std::vector<std::unique_ptr<Simulator>> m_simulators;
    QStringList m_simulatorLogs;
    std::unique_ptr<Services> m_services;
    std::unique_ptr<Engine> m_engine;
};

} // namespace kumopad::bench
