/*
 * Gives the benchmarks their measuring tools and the fixtures they measure against. Samples are
 * reduced to figures, and each figure is written as one tab separated row. The live fixture is
 * built from the bottom up: a catalogue goes to disk, simulator processes serve it and print the
 * port they took, a config naming those ports is saved, and the services and engine are built on
 * that. Its sockets are wrapped so that frames are stamped with nowMs() in a log shared under one
 * mutex. Waits for connections run the Qt event loop, so a QCoreApplication must exist first.
 */
#include "benchsupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace kumopad::bench {

// The row goes to stderr in every case and to the file only when the variable is set. Appending
// lets several benchmark runs collect in one file. The parts are joined unescaped, so none may
// hold a tab or a line break.
void reportFigure(const QString &key, const QString &figure, const QString &measured,
                  const QString &target, std::optional<bool> met) {
    const QString verdict = !met   ? QStringLiteral("info")
                            : *met ? QStringLiteral("yes")
                                   : QStringLiteral("NO");
    const QString line =
        QStringList{key, figure, measured, target, verdict}.join(QLatin1Char('\t')) + '\n';
    std::fprintf(stderr, "figure: %s", line.toUtf8().constData());
    const QString path = qEnvironmentVariable("KUMOPAD_BENCH_FIGURES");
    if (path.isEmpty())
        return;
    QFile out(path);
    if (out.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        out.write(line.toUtf8());
}

QString ms(double value, int decimals) {
    return QString::number(value, 'f', decimals) + QStringLiteral(" ms");
}

// With an even count this is the mean of the two middle samples: {1, 2, 3, 10} has rank 1.5 and
// gives 2.5.
double median(std::vector<double> samples) { return percentile(std::move(samples), 50); }

// Takes the samples by value because sorting reorders them. For {10, 20, 30, 40} and p = 95 the
// rank is 0.95 * 3 = 2.85, so the result lies between 30 and 40: 30 + 10 * 0.85 = 38.5.
double percentile(std::vector<double> samples, double p) {
    // Must come before the rank: size() - 1 is unsigned and would wrap around for an empty list.
    if (samples.empty())
        return std::nan("");
    std::sort(samples.begin(), samples.end());
    // Linear interpolation between closest ranks.
    const double rank = p / 100.0 * double(samples.size() - 1);
    const auto lo = std::size_t(std::floor(rank));
    // At p = 100 the rank is already the last index, so the upper neighbour is held there instead
    // of running past the end.
    const auto hi = std::min(samples.size() - 1, lo + 1);
    return samples[lo] + (samples[hi] - samples[lo]) * (rank - double(lo));
}

double maxOf(const std::vector<double> &samples) {
    return samples.empty() ? std::nan("") : *std::max_element(samples.begin(), samples.end());
}

// An unset variable, text that is not a number, zero and negative values all give the fallback, so
// zero cannot be used to switch a run off.
double envSeconds(const char *name, double fallback) {
    bool ok = false;
    const double v = qEnvironmentVariable(name).toDouble(&ok);
    return ok && v > 0 ? v : fallback;
}

int envInt(const char *name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariable(name).toInt(&ok);
    return ok && v > 0 ? v : fallback;
}

// The steady clock has no fixed starting point: only differences between two calls mean anything,
// and they cannot be compared with the wall times of logLineTime().
double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// The condition is tested before the deadline, so one that already holds succeeds even with a
// timeout of 0, and one that comes true in the last round of events still counts.
bool spinUntil(const std::function<bool()> &done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // processEvents() leaves deferred deletions alone when no event loop is running, so
        // objects released with deleteLater() would otherwise stay alive for the whole wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void spinFor(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The result depends on the arguments alone, so runs are comparable. With 40 categories, hotkey 42
// of model "m" gets the id "m-hk-0042", the name "【Cat 02】 Hotkey 42" and the type at 42 % 5 = 2,
// "ChangeIdleAnimation". When the category count is a multiple of five, each category holds a
// single type.
Json simulatorModel(const QString &modelId, int hotkeys, int categories) {
    static const char *types[] = {"ToggleExpression", "TriggerAnimation", "ChangeIdleAnimation",
                                  "ToggleItemScene", "ChangeBackground"};
    Json list = Json::array();
    for (int i = 0; i < hotkeys; ++i) {
        // The lower bound of 1 keeps a category count of 0 from dividing by zero; everything then
        // falls into category 0.
        const int cat = i % std::max(1, categories);
        Json h = Json::object();
        // LiveDeck::hotkeyId() builds the same string, so the two formats must change together.
        h["hotkeyID"] = toStd(QStringLiteral("%1-hk-%2").arg(modelId).arg(i, 4, 10, QChar('0')));
        h["name"] =
            toStd(QStringLiteral("【Cat %1】 Hotkey %2").arg(cat, 2, 10, QChar('0')).arg(i));
        h["type"] = types[i % 5];
        h["file"] = toStd(QStringLiteral("Expr%1.exp3.json").arg(i));
        list.push_back(std::move(h));
    }
    Json m = Json::object();
    m["modelID"] = toStd(modelId);
    m["modelName"] = toStd(QStringLiteral("Bench %1").arg(modelId));
    m["vtsModelName"] = toStd(modelId + QStringLiteral(".vtube.json"));
    m["vtsModelIconName"] = "icon.png";
    m["live2DModelName"] = toStd(modelId + QStringLiteral(".model3.json"));
    m["hotkeys"] = std::move(list);
    return m;
}

// The first model must carry "modelID", which becomes the loaded one; an empty list leaves
// "loadedModel" as an empty string. An existing file is replaced.
bool writeSimulatorCatalogue(const QString &path, const QList<Json> &models) {
    Json catalogue = Json::object();
    catalogue["vTubeStudioVersion"] = "1.28.15";
    catalogue["loadedModel"] = models.isEmpty() ? Json("") : models.first()["modelID"];
    Json list = Json::array();
    for (const Json &m : models)
        list.push_back(m);
    catalogue["models"] = std::move(list);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(QByteArray::fromStdString(catalogue.dump(1)));
    return true;
}

// Closing the write channel lets the simulator end by itself; it is killed only if it is still
// running after two seconds. The second wait collects the killed process before the QProcess
// member goes.
Simulator::~Simulator() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.closeWriteChannel(); // --quit-on-eof
        if (!m_process.waitForFinished(2000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
}

// Port 0 lets the system choose a free port, so several simulators can run side by side; the real
// one is read back from standard output. After a failure the process may still be running, and the
// destructor ends it.
bool Simulator::start(const QString &catalogue, const QString &logFile) {
    QStringList args{QStringLiteral("--port"),         QStringLiteral("0"),
                     QStringLiteral("--model-file"),   catalogue,
                     QStringLiteral("--token-policy"), QStringLiteral("allow"),
                     QStringLiteral("--quit-on-eof")};
    if (!logFile.isEmpty())
        args << QStringLiteral("--log") << logFile;
    else
        args << QStringLiteral("--log") << QStringLiteral("/dev/null");
    // Errors pass straight through to the benchmark's own stderr, while standard output stays
    // readable here for the port line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(KUMOPAD_BENCH_FAKE_VTS), args);
    if (!m_process.waitForStarted(5000))
        return false;
    static const QRegularExpression listening(QStringLiteral("^listening (\\d+)"));
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        // Buffered lines are taken before waiting, because waitForReadyRead() reports only newly
        // arrived data. The short wait lets the loop look at its deadline again.
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(200))
            continue;
        // A line such as "listening 40123" gives port 40123; lines that do not match are skipped.
        const auto match = listening.match(QString::fromUtf8(m_process.readLine()).trimmed());
        if (match.hasMatch()) {
            m_port = match.captured(1).toInt();
            return true;
        }
    }
    return false;
}

namespace {

// Notes writes in the row of the socket it came from. It shares ownership of the log, so it can
// still record after that socket object is gone.
class LoggedWriter : public VtsTextWriter {
public:
    LoggedWriter(std::shared_ptr<VtsTextWriter> inner, std::shared_ptr<SocketLog> log,
                 std::size_t index)
        : m_inner(std::move(inner)), m_log(std::move(log)), m_index(index) {}
    bool write(const QString &text) override {
        // The inner write runs before the lock is taken, so other threads are not kept from the
        // log meanwhile. The frame is noted even when the write returns false.
        const bool ok = m_inner->write(text);
        std::lock_guard lock(m_log->mutex);
        m_log->sockets[m_index].push_back({nowMs(), true, m_log->keepText ? text : QString()});
        return ok;
    }

private:
    std::shared_ptr<VtsTextWriter> m_inner;
    std::shared_ptr<SocketLog> m_log;
    std::size_t m_index;
};

// Passes calls on to the real socket and notes the text frames. The row index taken at
// construction stays valid because rows are only ever appended: SocketLog::clear() empties each
// row but keeps it.
class LoggedSocket : public VtsSocket {
public:
    LoggedSocket(std::unique_ptr<VtsSocket> inner, std::shared_ptr<SocketLog> log)
        : m_inner(std::move(inner)), m_log(std::move(log)) {
        std::lock_guard lock(m_log->mutex);
        m_index = m_log->sockets.size();
        m_log->sockets.emplace_back();
    }
    void setHandlers(Handlers h) override {
        if (h.onMessage) {
            auto log = m_log;
            const std::size_t index = m_index;
            // Captures the log and the index by value, not this object, so the handler does not
            // depend on the wrapper's lifetime.
            h.onMessage = [log, index, next = std::move(h.onMessage)](const QString &text) {
                {
                    // The lock ends with this block, before the real handler runs. That handler
                    // may answer through sendText(), which locks the same non-recursive mutex and
                    // would deadlock.
                    std::lock_guard lock(log->mutex);
                    log->sockets[index].push_back(
                        {nowMs(), false, log->keepText ? text : QString()});
                }
                next(text);
            };
        }
        m_inner->setHandlers(std::move(h));
    }
    void open(const QUrl &url) override { m_inner->open(url); }
    bool isOpen() const override { return m_inner->isOpen(); }
    void sendText(const QString &text) override {
        m_inner->sendText(text);
        std::lock_guard lock(m_log->mutex);
        m_log->sockets[m_index].push_back({nowMs(), true, m_log->keepText ? text : QString()});
    }
    // Frames written from another thread are noted when they were handed to the socket's thread.
    std::shared_ptr<VtsTextWriter> threadSafeWriter() override {
        auto inner = m_inner->threadSafeWriter();
        if (!inner)
            return nullptr;
        return std::make_shared<LoggedWriter>(std::move(inner), m_log, m_index);
    }
    // A flushed request is timed when it reached the connection, not when it was queued.
    void flush() override {
        m_inner->flush();
        std::lock_guard lock(m_log->mutex);
        auto &entries = m_log->sockets[m_index];
        // Only the last entry is stamped again, and only if it was a send: after two queued sends
        // the first keeps the time sendText() noted, and after a receipt nothing changes.
        if (!entries.empty() && entries.back().sent)
            entries.back().at = nowMs();
    }
    void close() override { m_inner->close(); }

private:
    std::unique_ptr<VtsSocket> m_inner;
    std::shared_ptr<SocketLog> m_log;
    std::size_t m_index = 0;
};

} // namespace

// Each socket made gets its own row in the log, in order of creation. A null from the real factory
// is passed on and takes no row.
VtsSocketFactory loggedWebSocketFactory(std::shared_ptr<SocketLog> log) {
    return [log, real = webSocketFactory()]() -> std::unique_ptr<VtsSocket> {
        auto inner = real();
        if (!inner)
            return nullptr;
        return std::make_unique<LoggedSocket>(std::move(inner), log);
    };
}

// The end time is worked out once, before the first thread starts, so all threads share it. The
// threads use this object's stop flag and must be joined before it goes.
CoreLoad::CoreLoad(double maxSeconds) {
    const int n = std::max(1, QThread::idealThreadCount());
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(qint64(maxSeconds * 1000.0));
    for (int i = 0; i < n; ++i)
        m_threads.emplace_back([this, until] {
            // Being volatile keeps the compiler from removing a loop whose result nobody reads.
            volatile std::uint64_t x = 0;
            // The flag and the clock are looked at once per 100000 additions, so nearly all the
            // time goes into the load, and a stop takes effect after the current batch. Relaxed
            // order is enough because the flag hands over no other data.
            while (!m_stop.load(std::memory_order_relaxed) &&
                   std::chrono::steady_clock::now() < until)
                for (int k = 0; k < 100000; ++k)
                    x = x + std::uint64_t(k);
        });
}

CoreLoad::~CoreLoad() { stop(); }

// Can be called again, as the destructor does: the list is empty by then. threads() returns 0
// afterwards.
void CoreLoad::stop() {
    m_stop = true;
    for (auto &t : m_threads)
        if (t.joinable())
            t.join();
    m_threads.clear();
}

// Both waits block the calling thread, for up to graceMs and then up to three seconds more after
// the kill.
void stopProcess(QProcess &process, int graceMs) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(graceMs)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

// The stamp "2026-01-01T12:00:00.123Z" is exactly 24 characters long, and its Z makes it UTC, so
// the local time zone does not matter.
qint64 logLineTime(const QByteArray &line) {
    const QDateTime t =
        QDateTime::fromString(QString::fromLatin1(line.left(24)), Qt::ISODateWithMs);
    return t.isValid() ? t.toMSecsSinceEpoch() : -1;
}

// A piece may end in the middle of a line; the rest waits in m_pending until its line break
// arrives. Each frame is paired with the latest sync before it, or with -1 if there was none,
// which no real wall time in frameSyncedAfter() matches. The "first frame shown" line is not
// counted as a frame.
void FrameLog::feed(const QByteArray &text, const std::function<void(const QByteArray &)> &other) {
    m_pending += text;
    qsizetype nl;
    while ((nl = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(nl);
        m_pending.remove(0, nl + 1);
        if (line.contains("[frames] first frame shown"))
            m_firstFrame = logLineTime(line);
        else if (line.contains("[frames] sync"))
            m_lastSync = logLineTime(line);
        else if (line.contains("[frames] frame"))
            m_frames.push_back({m_lastSync, logLineTime(line)});
        else if (other)
            other(line);
    }
}

// Compares the sync time, not the time on screen. With frames (100, 116) and (117, 133) and a
// change at 105 the answer is 133: the frame shown at 116 had taken in its scene before the
// change.
qint64 FrameLog::frameSyncedAfter(qint64 since) const {
    for (const auto &[sync, frame] : m_frames)
        if (sync > since)
            return frame;
    return -1;
}

// A pid of 0 or less means this process. A process that has already ended has no status file and
// gives 0.
qint64 residentKb(qint64 pid) {
    QFile f(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid)
                    : QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

} // namespace kumopad::bench

// ---------------------------------------------------------------------------------------------

#include "base/clock.h"
#include "engine/engine.h"
#include "resources/texts.h"
#include "state/runtime.h"
#include "state/services.h"
#include "storage/configstore.h"
#include "storage/kvstore.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace kumopad::bench {

namespace {
const QString kLiveModel = QStringLiteral("bench-model");
}

// Builds from the bottom up, since each layer is handed references to those before it, and saves
// the config before the services exist. A given record is stored as it is, including its
// instances.
OfflineServices::OfflineServices(const Json &record, const QString &folder) {
    QString at = folder;
    if (at.isEmpty()) {
        // m_dir is the first member and so is destroyed last, which keeps the temporary folder in
        // place until the store is gone.
        m_dir = std::make_unique<QTemporaryDir>();
        at = m_dir->path();
    }
    m_kv = KvStore::open(QDir(at).filePath(QStringLiteral("kumopad.sqlite3")));
    m_config = std::make_unique<ConfigStore>(*m_kv);
    if (record.is_null()) {
        Json defaults = ConfigStore::defaults();
        defaults["instances"] = Json::array();
        m_config->saveConfig(defaults);
    } else {
        m_config->saveConfig(record);
    }
    m_clock = std::make_unique<SystemClock>();
    m_translator = std::make_unique<Translator>();
    m_runtime = std::make_unique<Runtime>();
    m_services = std::make_unique<Services>(ServiceDeps{*m_config, *m_clock,
                                                        [] { return std::unique_ptr<VtsSocket>(); },
                                                        m_host, *m_translator, *m_runtime});
    m_engine = std::make_unique<Engine>(*m_services);
}

OfflineServices::~OfflineServices() {
    // The engine was built on the services, so it goes first; the members both rely on follow
    // after this body.
    m_engine.reset();
    m_services.reset();
}

AppStore &OfflineServices::store() { return m_services->store(); }

LiveDeck::LiveDeck() = default;

LiveDeck::~LiveDeck() {
    // Both are null if start() was not called or failed early, and resetting them then does
    // nothing.
    m_engine.reset();
    m_services.reset();
    // Gives events left over from the teardown time to run while the simulators, being members,
    // are still alive.
    spinFor(50);
}

AppStore &LiveDeck::store() { return m_services->store(); }

QString LiveDeck::hotkeyId(int i) const {
    return QStringLiteral("%1-hk-%2").arg(kLiveModel).arg(i, 4, 10, QChar('0'));
}

// When a catalogue or simulator failure makes this return false, the services and engine do not
// exist, so services(), store() and engine() must not be used. Call it once per deck, as
// simulators and logs are appended.
bool LiveDeck::start(int instances, int hotkeys) {
    m_dir = std::make_unique<QTemporaryDir>();
    const QString catalogue = m_dir->filePath(QStringLiteral("models.json"));
    if (!writeSimulatorCatalogue(catalogue, {simulatorModel(kLiveModel, hotkeys, 40)}))
        return false;
    Json list = Json::array();
    for (int i = 0; i < instances; ++i) {
        auto sim = std::make_unique<Simulator>();
        const QString log = m_dir->filePath(QStringLiteral("simulator-%1.log").arg(i + 1));
        // Returns only once the port is known, which the config entry below needs.
        if (!sim->start(catalogue, log))
            return false;
        m_simulatorLogs << log;
        list.push_back(Json{{"id", "i" + std::to_string(i + 1)},
                            {"port", sim->port()},
                            {"label", "Bench " + std::to_string(i + 1)},
                            {"authToken", nullptr}});
        m_simulators.push_back(std::move(sim));
    }
    m_kv = KvStore::open(m_dir->filePath(QStringLiteral("kumopad.sqlite3")));
    m_config = std::make_unique<ConfigStore>(*m_kv);
    Json config = ConfigStore::defaults();
    config["instances"] = std::move(list);
    m_config->saveConfig(config);
    m_clock = std::make_unique<SystemClock>();
    m_translator = std::make_unique<Translator>();
    m_runtime = std::make_unique<Runtime>();
    m_services = std::make_unique<Services>(ServiceDeps{
        *m_config, *m_clock, loggedWebSocketFactory(m_log), m_host, *m_translator, *m_runtime});
    m_engine = std::make_unique<Engine>(*m_services);
    // Connecting needs the event loop, so this spins rather than sleeps. Since all simulators
    // serve the same model, three instances with 200 hotkeys are ready at 200 hotkeys, not 600. A
    // pending metadata import also holds it back, so that work does not run into the measurement.
    return spinUntil(
        [&] {
            const State &s = m_services->store().state();
            return int(m_services->instances().connectedSessions().size()) == instances &&
                   int(s.hotkeys.size()) == hotkeys &&
                   !m_services->instances().metadataImportPending();
        },
        30000);
}

// The returned store lies inside the temporary folder, so `root` must outlive it.
std::unique_ptr<KvStore> openHomeStore(const QTemporaryDir &root) {
    for (const char *d : {"home", "data", "config", "cache", "runtime"})
        QDir().mkpath(root.filePath(QString::fromLatin1(d)));
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The benchmark and the program share data only if this path matches the one the program
    // derives from its data folder.
    const QString store =
        root.filePath(QStringLiteral("data/Tokinoya Studio/Kumopad/kumopad.sqlite3"));
    QDir().mkpath(QFileInfo(store).absolutePath());
    return KvStore::open(store);
}

} // namespace kumopad::bench
