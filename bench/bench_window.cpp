// Figure 3f: the motion's cadence while the program's real window animates. build/bin/kumopad runs
// unprivileged (CAP_SYS_NICE out of its reach, RLIMIT_RTPRIO and RLIMIT_NICE at 0: what a desktop
// user has) on an X server of its own (Xvfb, on a display number it picks freely; the program
// chooses its renderer as it does on any display), against one simulator. The scan button of the
// rail starts the idle motion (the stored scan settings say "model only"), and the pointer then
// rests on a tile whose name is too long for it, so the name scrolls to and fro for the whole run
// and the window redraws all the while. The frames are timed where the simulator received them
// (its message log, on the machine's steady clock to the microsecond): median period and p99 of
// |period - 33 ms|. In the same run, a plain loop of 33 ms clock_nanosleep (absolute due times,
// normal policy) in this process gives the machine's own limit. KUMOPAD_BENCH_MOTION_SECONDS sets
// the length (60 s unless told; run.sh uses 15 s).
//
// The positions the pointer goes to follow the full window's layout at 1440 x 880 (the rail's scan
// button, the first tile of the deck), counted from the window's corner; check them after a layout
// change (docs/screenshots/capture.sh drives the same window). Needs Xvfb and xdotool.

#include "benchsupport.h"

#include "storage/configstore.h"
#include "storage/kvstore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>

#ifdef __linux__
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#endif

using namespace kumopad;
using namespace kumopad::bench;

namespace {

constexpr double kTick = 33.0;
const QString kModel = QStringLiteral("window-bench");
const QString kLongName =
    QStringLiteral("【Cat 00】 Sparkling eyes with a slow blush, the hair flowing in the wind");

// Where the pointer goes, from the window's top-left corner (the full window at 1440 x 880).
constexpr int kScanButtonX = 52, kScanButtonFromBottom = 163; // the rail's scan button
constexpr int kFirstTileX = 443, kFirstTileY = 424;           // the deck's first tile

// An X server of our own on a free display; it ends with this object.
class VirtualDisplay {
public:
    ~VirtualDisplay() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    bool start() {
        // Xvfb takes the first free display number and writes it to the descriptor it is told.
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral("Xvfb"),
                        {QStringLiteral("-displayfd"), QStringLiteral("1"),
                         QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
        if (!m_process.waitForStarted(5000))
            return false;
        QByteArray out;
        QDeadlineTimer deadline(10000);
        while (!out.contains('\n') && !deadline.hasExpired())
            if (m_process.waitForReadyRead(200))
                out += m_process.readAllStandardOutput();
        bool ok = false;
        const int n = out.trimmed().toInt(&ok);
        if (!ok)
            return false;
        m_name = QStringLiteral(":%1").arg(n);
        return true;
    }
    QString name() const { return m_name; }

private:
    QProcess m_process;
    QString m_name;
};

// xdotool on that display; its standard output.
QByteArray xdotool(const QString &display, const QStringList &args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(5000))
        return {};
    return p.readAllStandardOutput();
}

// The main window's position and size (the program also has 1 x 1 helper windows of that name).
std::optional<QRect> mainWindow(const QString &display) {
    const QList<QByteArray> ids =
        xdotool(display,
                {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Kumopad$")})
            .split('\n');
    for (const QByteArray &id : ids) {
        if (id.trimmed().isEmpty())
            continue;
        const QByteArray shell =
            xdotool(display, {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                              QString::fromLatin1(id.trimmed())});
        QHash<QByteArray, int> v;
        for (const QByteArray &line : shell.split('\n')) {
            const int eq = line.indexOf('=');
            if (eq > 0)
                v.insert(line.left(eq), line.mid(eq + 1).toInt());
        }
        if (v.value("WIDTH") >= 1000 && v.value("HEIGHT") >= 500)
            return QRect(v.value("X"), v.value("Y"), v.value("WIDTH"), v.value("HEIGHT"));
    }
    return std::nullopt;
}

void movePointer(const QString &display, QPoint at, bool click) {
    QStringList args{QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())};
    if (click)
        args << QStringLiteral("click") << QStringLiteral("1");
    xdotool(display, args);
}

struct Home {
    QTemporaryDir root;
    QString simLog = root.filePath(QStringLiteral("fake-vts.log"));
    Simulator sim;
    bool ok = false;
    Home() {
        Json model = simulatorModel(kModel, 40, 4);
        model["hotkeys"][0]["name"] = toStd(kLongName);
        const QString catalogue = root.filePath(QStringLiteral("models.json"));
        if (!writeSimulatorCatalogue(catalogue, {model}) || !sim.start(catalogue, simLog))
            return;
        auto kv = openHomeStore(root);
        if (!kv)
            return;
        ConfigStore config(*kv);
        Json record = ConfigStore::defaults();
        record["instances"] = Json::array(
            {Json{{"id", "i1"}, {"port", sim.port()}, {"label", "Bench"}, {"authToken", nullptr}}});
        record["scanConfig"]["mode"] = "model"; // the scan button starts the idle motion only
        record["scanConfig"]["autoMotion"] = true;
        record["scanConfig"]["autoBlink"] = true;
        ok = config.saveConfig(record);
    }
    QProcessEnvironment environment(const QString &display) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", root.filePath(QStringLiteral("home")));
        env.remove("USERPROFILE");
        env.remove("WAYLAND_DISPLAY");
        env.insert("XDG_DATA_HOME", root.filePath(QStringLiteral("data")));
        env.insert("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")));
        env.insert("XDG_CACHE_HOME", root.filePath(QStringLiteral("cache")));
        env.insert("XDG_RUNTIME_DIR", root.filePath(QStringLiteral("runtime")));
        env.insert("DISPLAY", display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QT_LOGGING_RULES", "kumopad.frames.debug=true");
        env.insert("QSG_INFO", "1"); // the scene graph says which renderer it took
        return env;
    }
    // Steady-clock times (ms) of the motion frames the simulator received in [from, to).
    std::vector<double> framesReceived(double from, double to) const {
        std::vector<double> out;
        QFile f(simLog);
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (!line.contains("InjectParameterDataRequest") ||
                !line.contains("\"faceFound\":true"))
                continue;
            const auto entry = parseJson(QString::fromUtf8(line));
            if (!entry || stringMember(*entry, "dir").value_or("") != "in")
                continue;
            const double at = entry->value("mono", 0.0);
            if (at >= from && at < to)
                out.push_back(at);
        }
        return out;
    }
    bool received(const char *what) const {
        QFile f(simLog);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains(what);
    }
};

// Runs the event loop, asleep between events (a spinning loop would be one more busy thread beside
// the program), until `done` holds or `timeoutMs` passed; whether it holds.
bool waitUntil(const std::function<bool()> &done, int timeoutMs) {
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(50);
    const QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    poll.start();
    loop.exec();
    return done();
}
void sleepFor(int ms) {
    waitUntil([] { return false; }, ms);
}

#ifdef __linux__
// In the child before it runs the program: no CAP_SYS_NICE now or after the exec (out of the
// bounding set, so not even a root user's program gets it back), and no realtime or raised-nice
// allowance.
void dropSchedulingPrivileges() {
    ::prctl(PR_CAPBSET_DROP, CAP_SYS_NICE, 0, 0, 0);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) == 0) {
        const unsigned bit = 1u << CAP_SYS_NICE;
        data[0].effective &= ~bit;
        data[0].permitted &= ~bit;
        data[0].inheritable &= ~bit;
        ::syscall(SYS_capset, &header, data);
    }
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_RTPRIO, &none);
    ::setrlimit(RLIMIT_NICE, &none);
}
#endif

// Periods (ms) of a plain loop of clock_nanosleep to absolute due times 33 ms apart, until `stop`.
std::vector<double> sleepLoop(const std::atomic<bool> &stop) {
    std::vector<double> periods;
#ifdef __linux__
    timespec due{};
    ::clock_gettime(CLOCK_MONOTONIC, &due);
    double last = -1;
    while (!stop.load(std::memory_order_relaxed)) {
        due.tv_nsec += 33'000'000;
        if (due.tv_nsec >= 1'000'000'000) {
            due.tv_nsec -= 1'000'000'000;
            ++due.tv_sec;
        }
        while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
        }
        const double now = nowMs();
        if (last >= 0)
            periods.push_back(now - last);
        last = now;
    }
#else
    Q_UNUSED(stop);
#endif
    return periods;
}

struct Periods {
    double median = NAN;
    double p99 = NAN;
    std::size_t count = 0;
};
Periods summary(const std::vector<double> &periods) {
    std::vector<double> dev;
    for (double p : periods)
        dev.push_back(std::abs(p - kTick));
    return {median(periods), percentile(dev, 99), periods.size()};
}

void BM_MotionUnderAnimatingWindow(benchmark::State &state) {
#ifndef __linux__
    state.SkipWithError("Linux only");
    return;
#else
    const double seconds = envSeconds("KUMOPAD_BENCH_MOTION_SECONDS", 60);
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        state.SkipWithError("needs Xvfb and xdotool");
        return;
    }
    VirtualDisplay display;
    if (!display.start()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    Home home;
    if (!home.ok) {
        state.SkipWithError("no simulator or store");
        return;
    }

    QProcess app;
    app.setProcessEnvironment(home.environment(display.name()));
    app.setChildProcessModifier(dropSchedulingPrivileges);
    QByteArray err;
    QList<double> frameLines; // steady-clock ms at which this process read each "[frame]" line
    QString clockLine, renderer;
    auto drain = [&] {
        err += app.readAllStandardError();
        app.readAllStandardOutput();
        int nl;
        while ((nl = err.indexOf('\n')) >= 0) {
            const QByteArray line = err.left(nl);
            err.remove(0, nl + 1);
            if (line.contains("[frame]"))
                frameLines << nowMs();
            else if (line.contains("Using QRhi with backend"))
                renderer = QString::fromUtf8(line.mid(line.indexOf("backend") + 8)).trimmed();
            else if (const qsizetype r = line.indexOf("RENDERER: "); r >= 0)
                renderer +=
                    QStringLiteral(" on ") +
                    QString::fromUtf8(line.mid(r + 10)).section(QStringLiteral(" VERSION"), 0, 0);
            else if (line.contains("software") && line.contains("backend"))
                renderer = QStringLiteral("Qt Quick software renderer");
            else if (line.contains("precise timers:"))
                clockLine = QString::fromUtf8(line.mid(line.indexOf("precise timers:")));
        }
    };
    QObject::connect(&app, &QProcess::readyReadStandardError, drain);
    QObject::connect(&app, &QProcess::readyReadStandardOutput, drain);
    app.start(QStringLiteral(KUMOPAD_BENCH_APP), {});
    if (!app.waitForStarted(5000)) {
        state.SkipWithError("the program did not start");
        return;
    }
    const auto cleanup = qScopeGuard([&] {
        app.terminate();
        if (!app.waitForFinished(3000)) {
            app.kill();
            app.waitForFinished(3000);
        }
    });
    std::optional<QRect> window;
    const bool up = waitUntil(
        [&] {
            if (!window && !frameLines.isEmpty())
                window = mainWindow(display.name());
            return window && home.received("HotkeysInCurrentModelResponse");
        },
        20000);
    if (!up) {
        state.SkipWithError("the window or the deck did not come up");
        return;
    }
    sleepFor(1500); // the deck is drawn
    movePointer(display.name(),
                window->topLeft() + QPoint(kScanButtonX, window->height() - kScanButtonFromBottom),
                true);
    if (!waitUntil([&] { return home.received("InjectParameterDataRequest"); }, 5000)) {
        state.SkipWithError("the scan button did not start the idle motion");
        return;
    }
    movePointer(display.name(), window->topLeft() + QPoint(kFirstTileX, kFirstTileY), false);
    sleepFor(1000); // the marquee is under way
    // To check the positions above: the screen as it is now, as an xwd file.
    if (const QString shot = qEnvironmentVariable("KUMOPAD_BENCH_WINDOW_SHOT"); !shot.isEmpty()) {
        QProcess xwd;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display.name());
        xwd.setProcessEnvironment(env);
        xwd.setStandardOutputFile(shot);
        xwd.start(QStringLiteral("xwd"), {QStringLiteral("-root"), QStringLiteral("-silent")});
        xwd.waitForFinished(5000);
    }

    Periods program, limit;
    double framesPerSecond = NAN;
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::vector<double> sleepPeriods;
        std::thread loop([&] { sleepPeriods = sleepLoop(stop); });
        const qsizetype framesBefore = frameLines.size();
        const double from = nowMs();
        sleepFor(int(seconds * 1000));
        const double to = nowMs();
        stop = true;
        loop.join();
        sleepFor(300); // the last frames are in the log
        const std::vector<double> at = home.framesReceived(from, to);
        std::vector<double> periods;
        for (std::size_t i = 1; i < at.size(); ++i)
            periods.push_back(at[i] - at[i - 1]);
        program = summary(periods);
        limit = summary(sleepPeriods);
        framesPerSecond = double(frameLines.size() - framesBefore) / ((to - from) / 1000);
        state.SetIterationTime(seconds);
    }
    state.counters["median_ms"] = program.median;
    state.counters["p99_dev_ms"] = program.p99;
    state.counters["limit_p99_ms"] = limit.p99;
    state.counters["window_fps"] = framesPerSecond;
    if (framesPerSecond < 10)
        std::fprintf(stderr,
                     "bench_window: the window drew only %.1f frames a second; is the "
                     "pointer on a tile with a scrolling name?\n",
                     framesPerSecond);
    const QString what =
        QStringLiteral("motion frames under the real window (Xvfb, a tile's name scrolling under "
                       "the pointer, %1 window frames a second), unprivileged, %2 s, as received "
                       "by the simulator")
            .arg(framesPerSecond, 0, 'f', 0)
            .arg(seconds);
    reportFigure(QStringLiteral("3f"), what + QStringLiteral(": median period"), ms(program.median),
                 QStringLiteral("33 ms +/- 1 ms"),
                 program.count > 0 && std::abs(program.median - kTick) <= 1.0);
    reportFigure(QStringLiteral("3fp"),
                 what + QStringLiteral(": p99 of |period - 33 ms| (%1 periods); the machine's own "
                                       "limit beside it (33 ms clock_nanosleep loop, normal "
                                       "policy, same run)")
                            .arg(program.count),
                 ms(program.p99) + QStringLiteral(" (limit ") + ms(limit.p99) + QStringLiteral(")"),
                 QStringLiteral("<= 8 ms"), program.count > 0 && program.p99 <= 8.0);
    reportFigure(
        QStringLiteral("3fs"),
        QStringLiteral("motion clock scheduling and renderer the program took under the window"),
        (clockLine.isEmpty() ? QStringLiteral("(not logged)") : clockLine) +
            QStringLiteral("; renderer: ") +
            (renderer.isEmpty() ? QStringLiteral("(not logged)") : renderer),
        QStringLiteral("(info)"), std::nullopt);
#endif
}

} // namespace

BENCHMARK(BM_MotionUnderAnimatingWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

KUMOPAD_BENCH_MAIN(QCoreApplication)
