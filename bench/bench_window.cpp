// The program as a user sees it: build/bin/kumopad on a real X window (Xvfb, on a display number it
// picks freely, the renderer the program chooses there), against one simulator serving a 200-hotkey
// deck, unprivileged (CAP_SYS_NICE out of its reach, RLIMIT_RTPRIO and RLIMIT_NICE at 0: what a
// desktop user has). Beside it the same program offscreen, and a web-view deck of the same 200
// tiles in Chromium (bench/webdeck), measured the same way where it applies. Figures W1-W6 form
// their own table (run.sh): real window, offscreen, web view, target.
//
//   W1 start to the first frame (the program's "[frames] first frame shown" line; Chromium's first
//      paint), median of several starts, each against the wall clock at the start of the process.
//   W2 start to the frame that shows the finished deck: the first frame whose scene was taken in
//      ("sync") after the simulator sent the hotkey list, so not a frame already under way when
//      the list arrived; Chromium: two animation frames after its tiles are in the document.
//   W3, W4 proportional (PSS) and resident (RSS) memory of the whole process tree, summed from
//      /proc/<pid>/smaps_rollup 1.5 s after the deck frame.
//   W5 CPU of the tree while the pointer rests on a tile whose name is too long for it (xdotool),
//      so the name scrolls to and fro; W6 CPU with the window shown and nothing changing, and the
//      frames drawn meanwhile.
//
// Figure 3f/3g: the motion's cadence under that window (the scan button starts the idle motion,
// the name scrolls all the while), idle machine and every core busy (busy threads this process
// starts). The frames are timed where the simulator received them (its message log, on the steady
// clock to the microsecond); in the same run a plain loop of 33 ms clock_nanosleep (absolute due
// times, normal policy) in this process gives the machine's own limit, and the program's p99 is
// given as a ratio to it. KUMOPAD_BENCH_MOTION_SECONDS sets each case's length (60 s unless told;
// run.sh uses 15 s); KUMOPAD_BENCH_WINDOW_STARTS the starts per column (5).
//
// The positions the pointer goes to follow the full window's layout at 1440 x 880 (the rail's scan
// button, the first tile of the deck), counted from the window's corner; check them after a layout
// change (KUMOPAD_BENCH_WINDOW_SHOT=<file.xwd> saves the screen as the motion run starts). Needs
// Xvfb and xdotool; the web-view column needs chromium and is "not measured" without it.

#include "benchsupport.h"
#include "privileges.h"
#include "virtualdisplay.h"
#include "webdeck/webdeck.h"

#include "storage/configstore.h"
#include "storage/kvstore.h"

#include <QCoreApplication>
#include <QDateTime>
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
#include <QUrl>

#include <atomic>
#include <cctype>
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
constexpr int kRestX = 1300, kRestY = 60;                     // the empty top bar

qint64 wallNow() { return QDateTime::currentMSecsSinceEpoch(); }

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

// The position and size of the first window named `name` at least 1000 x 500 (the program also
// has 1 x 1 helper windows of that name).
std::optional<QRect> windowNamed(const QString &display, const QString &name) {
    const QList<QByteArray> ids =
        xdotool(display, {QStringLiteral("search"), QStringLiteral("--name"), name}).split('\n');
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

// ---- a process and its descendants ----------------------------------------------------------

// The process ids of `root` and all its descendants, from /proc/<pid>/stat.
QList<qint64> processTree(qint64 root) {
    QHash<qint64, QList<qint64>> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = f.readAll();
        const int close = stat.lastIndexOf(')');
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() > 1)
            children[fields[1].toLongLong()] << pid;
    }
    QList<qint64> out{root};
    for (qsizetype i = 0; i < out.size(); ++i)
        out << children.value(out[i]);
    return out;
}

struct TreeMemory {
    double pssMb = NAN;
    double rssMb = NAN;
    int processes = 0;
};
TreeMemory treeMemory(qint64 root) {
    TreeMemory m{0, 0, 0};
    for (qint64 pid : processTree(root)) {
        QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        ++m.processes;
        for (const QByteArray &line : f.readAll().split('\n')) {
            const auto kb = [&] { return line.mid(4).trimmed().split(' ').value(0).toDouble(); };
            if (line.startsWith("Pss:"))
                m.pssMb += kb() / 1024.0;
            else if (line.startsWith("Rss:"))
                m.rssMb += kb() / 1024.0;
        }
    }
    if (m.processes == 0)
        return {};
    return m;
}

// CPU seconds (user and system) the tree has used so far.
double treeCpuSeconds(qint64 root) {
    double ticks = 0;
    for (qint64 pid : processTree(root)) {
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = f.readAll();
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            ticks += fields[11].toDouble() + fields[12].toDouble(); // utime, stime
    }
#ifdef __linux__
    return ticks / double(::sysconf(_SC_CLK_TCK));
#else
    return ticks / 100.0;
#endif
}

// ---- the program's home and its simulator -----------------------------------------------------

struct Home {
    QTemporaryDir root;
    QString simLog = root.filePath(QStringLiteral("fake-vts.log"));
    Json model = simulatorModel(kModel, 200, 40);
    Simulator sim;
    bool ok = false;
    Home() {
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
        if (display.isEmpty()) {
            env.insert("QT_QPA_PLATFORM", "offscreen");
        } else {
            env.insert("DISPLAY", display);
            env.insert("QT_QPA_PLATFORM", "xcb");
        }
        env.insert("QT_LOGGING_RULES", "kumopad.frames.debug=true");
        env.insert("QSG_INFO", "1"); // the scene graph says which renderer it took
        return env;
    }
    QByteArray log() const {
        QFile f(simLog);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Wall time (ms) of the first hotkey list the simulator sent at or after `since`.
    qint64 hotkeyListAt(qint64 since) const {
        for (const QByteArray &line : log().split('\n')) {
            if (!line.contains("\"out\"") || !line.contains("HotkeysInCurrentModelResponse"))
                continue;
            const auto j = parseJson(QString::fromUtf8(line));
            if (j && j->value("ts", qint64(0)) >= since)
                return j->value("ts", qint64(0));
        }
        return -1;
    }
    // Steady-clock times (ms) of the motion frames the simulator received in [from, to).
    std::vector<double> framesReceived(double from, double to) const {
        std::vector<double> out;
        for (const QByteArray &line : log().split('\n')) {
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
    bool received(const char *what) const { return log().contains(what); }
};

// One run of the program, its log read as it comes.
class App {
public:
    App(const Home &home, const QString &display) : m_home(home) {
        m_process.setProcessEnvironment(home.environment(display));
#ifdef Q_OS_UNIX
        m_process.setChildProcessModifier(testkit::dropSchedulingPrivileges);
#endif
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] { drain(); });
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { drain(); });
    }
    ~App() { stop(); }
    bool start() {
        m_started = wallNow();
        m_process.start(QStringLiteral(KUMOPAD_BENCH_APP), {});
        return m_process.waitForStarted(5000);
    }
    void stop() { stopProcess(m_process); }
    qint64 pid() const { return m_process.processId(); }
    qint64 startedAt() const { return m_started; }
    qint64 firstFrame() const { return m_frames.firstFrame(); }
    qsizetype frameCount() const { return m_frames.frameCount(); }
    qint64 frameSyncedAfter(qint64 since) const { return m_frames.frameSyncedAfter(since); }
    QString renderer() const { return m_renderer; }
    QString clockLine() const { return m_clockLine; }
    // Waits for the first frame and the deck frame; the deck frame's wall time or -1.
    qint64 waitForDeck(int timeoutMs) {
        qint64 listAt = -1, deck = -1;
        waitUntil(
            [&] {
                if (listAt < 0)
                    listAt = m_home.hotkeyListAt(m_started);
                if (listAt >= 0 && deck < 0)
                    deck = frameSyncedAfter(listAt);
                return firstFrame() >= 0 && deck >= 0;
            },
            timeoutMs);
        return deck;
    }

private:
    void drain() {
        m_process.readAllStandardOutput();
        m_frames.feed(m_process.readAllStandardError(), [this](const QByteArray &line) {
            if (const qsizetype r = line.indexOf("renderer: "); r >= 0 && m_renderer.isEmpty())
                m_renderer =
                    QString::fromUtf8(line.mid(r + 10)).section(QStringLiteral(" ("), 0, 0);
            else if (line.contains("precise timers:"))
                m_clockLine = QString::fromUtf8(line.mid(line.indexOf("precise timers:")));
        });
    }

    const Home &m_home;
    QProcess m_process;
    qint64 m_started = -1;
    FrameLog m_frames;
    QString m_renderer;
    QString m_clockLine;
};

// ---- the web-view deck ----------------------------------------------------------------------

QString chromium() {
    for (const char *name : {"chromium", "chromium-browser", "google-chrome"})
        if (const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
            !path.isEmpty())
            return path;
    return {};
}

class WebDeck {
public:
    WebDeck(const QString &page, const QString &display) {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("HOME"), m_profile.filePath(QStringLiteral("home")));
        m_process.setProcessEnvironment(env);
        m_args = QStringList{QStringLiteral("--user-data-dir=") +
                                 m_profile.filePath(QStringLiteral("profile")),
                             QStringLiteral("--no-first-run"),
                             QStringLiteral("--no-default-browser-check"),
                             QStringLiteral("--disable-background-networking"),
                             QStringLiteral("--disable-component-update"),
                             QStringLiteral("--disable-sync"),
                             QStringLiteral("--password-store=basic"),
                             QStringLiteral("--enable-logging=stderr"),
                             QStringLiteral("--window-size=1440,880"),
                             QStringLiteral("--window-position=80,60"),
                             QStringLiteral("--app=") + QUrl::fromLocalFile(page).toString()};
#ifdef __linux__
        if (::geteuid() == 0)
            m_args << QStringLiteral("--no-sandbox"); // Chromium refuses to run as root otherwise
#endif
        QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] { drain(); });
    }
    ~WebDeck() { stopProcess(m_process, 5000); }
    bool start() {
        m_started = wallNow();
        m_process.start(chromium(), m_args);
        return m_process.waitForStarted(5000);
    }
    qint64 pid() const { return m_process.processId(); }
    qint64 startedAt() const { return m_started; }
    qint64 firstPaint() const { return m_firstPaint; }
    qint64 deck() const { return m_deck; }

private:
    void drain() {
        m_err += m_process.readAllStandardError();
        qsizetype nl;
        while ((nl = m_err.indexOf('\n')) >= 0) {
            const QByteArray line = m_err.left(nl);
            m_err.remove(0, nl + 1);
            static const QByteArray mark = "kumopad-webdeck ";
            const qsizetype at = line.indexOf(mark);
            if (at < 0)
                continue;
            const QList<QByteArray> words = line.mid(at + mark.size()).split(' ');
            // Chromium quotes the message: "kumopad-webdeck deck 1797794879899", source: ...
            QByteArray digits = words.value(1);
            while (!digits.isEmpty() && !std::isdigit(static_cast<unsigned char>(digits.back())))
                digits.chop(1);
            const qint64 t = digits.toLongLong();
            if (words.value(0) == "first-paint")
                m_firstPaint = t;
            else if (words.value(0) == "deck")
                m_deck = t;
        }
    }

    QTemporaryDir m_profile;
    QProcess m_process;
    QStringList m_args;
    QByteArray m_err;
    qint64 m_started = -1;
    qint64 m_firstPaint = -1;
    qint64 m_deck = -1;
};

// ---- figures ----------------------------------------------------------------------------------

// One column of the user's table.
struct Column {
    std::vector<double> firstFrame, deckFrame, pss, rss;
    double cpuScroll = NAN;  // % of one core
    double cpuIdle = NAN;    // % of one core
    double idleFrames = NAN; // frames drawn while idle, a second
    double scrollFrames = NAN;
    int processes = 0;
    QString renderer;
    bool measured = false;
};

QString percentText(double v) {
    return std::isnan(v) ? QStringLiteral("—") : QString::number(v, 'f', 1) + QStringLiteral(" %");
}
QString msText(const std::vector<double> &v) {
    return v.empty() ? QStringLiteral("—") : ms(median(v), 0);
}
QString mbText(const std::vector<double> &v) {
    return v.empty() ? QStringLiteral("—")
                     : QString::number(median(v), 'f', 1) + QStringLiteral(" MiB");
}

void measureCpu(const QString &display, App &app, const std::optional<QRect> &window,
                Column &column, double seconds) {
    if (window)
        movePointer(display, window->topLeft() + QPoint(kRestX, kRestY), false);
    sleepFor(1500); // the hover of the last place has ended
    auto cpuOver = [&](double &percent, double &framesPerSecond) {
        const qsizetype frames = app.frameCount();
        const double cpu = treeCpuSeconds(app.pid());
        const double from = nowMs();
        sleepFor(int(seconds * 1000));
        const double took = (nowMs() - from) / 1000.0;
        percent = 100.0 * (treeCpuSeconds(app.pid()) - cpu) / took;
        framesPerSecond = double(app.frameCount() - frames) / took;
    };
    cpuOver(column.cpuIdle, column.idleFrames);
    if (!window)
        return;
    movePointer(display, window->topLeft() + QPoint(kFirstTileX, kFirstTileY), false);
    sleepFor(500); // the scroll is under way
    cpuOver(column.cpuScroll, column.scrollFrames);
}

// One start of the program on `display` (offscreen when empty) into `column`; with `cpuSeconds`
// also the CPU figures.
void startProgramOnce(Home &home, const QString &display, double cpuSeconds, Column &column) {
    App app(home, display);
    if (!app.start())
        return;
    const qint64 deck = app.waitForDeck(20000);
    if (deck < 0 || app.firstFrame() < 0)
        return;
    column.firstFrame.push_back(double(app.firstFrame() - app.startedAt()));
    column.deckFrame.push_back(double(deck - app.startedAt()));
    column.renderer = app.renderer();
    sleepFor(1500);
    const TreeMemory m = treeMemory(app.pid());
    column.pss.push_back(m.pssMb);
    column.rss.push_back(m.rssMb);
    column.processes = m.processes;
    if (cpuSeconds > 0) {
        std::optional<QRect> window;
        if (!display.isEmpty())
            window = windowNamed(display, QStringLiteral("^Kumopad$"));
        measureCpu(display, app, window, column, cpuSeconds);
    }
    column.measured = true;
}

// One start of the web-view deck's page.
void startWebDeckOnce(const QString &page, const QString &display, double cpuSeconds,
                      Column &column) {
    WebDeck web(page, display);
    if (!web.start())
        return;
    if (!waitUntil([&] { return web.firstPaint() > 0 && web.deck() > 0; }, 30000))
        return;
    column.firstFrame.push_back(double(web.firstPaint() - web.startedAt()));
    column.deckFrame.push_back(double(web.deck() - web.startedAt()));
    sleepFor(1500);
    const TreeMemory m = treeMemory(web.pid());
    column.pss.push_back(m.pssMb);
    column.rss.push_back(m.rssMb);
    column.processes = m.processes;
    if (cpuSeconds > 0) {
        const double cpu = treeCpuSeconds(web.pid());
        const double from = nowMs();
        sleepFor(int(cpuSeconds * 1000));
        column.cpuIdle = 100.0 * (treeCpuSeconds(web.pid()) - cpu) / ((nowMs() - from) / 1000.0);
    }
    column.measured = true;
}

// What both window benchmarks need first: Xvfb and xdotool, an X server of their own and the
// program's home with its simulator. Null when all is there, else what is missing.
const char *missingForWindow(testkit::VirtualDisplay &display, const Home &home) {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        return "needs Xvfb and xdotool";
    if (!display.start())
        return "Xvfb did not start";
    if (!home.ok)
        return "no simulator or store";
    return nullptr;
}

void BM_WhatTheUserSees(benchmark::State &state) {
#ifndef __linux__
    state.SkipWithError("Linux only");
    return;
#else
    testkit::VirtualDisplay display;
    Home home;
    if (const char *missing = missingForWindow(display, home)) {
        state.SkipWithError(missing);
        return;
    }
    const int starts = envInt("KUMOPAD_BENCH_WINDOW_STARTS", 5);
    const double cpuSeconds = 10;
    {
        App warm(home, display.name()); // the first start is granted its token
        if (warm.start())
            warm.waitForDeck(20000);
    }
    QTemporaryDir pageDir;
    const QString page = pageDir.filePath(QStringLiteral("deck.html"));
    bool withWeb = !chromium().isEmpty();
    if (withWeb) {
        QFile f(page);
        withWeb = f.open(QIODevice::WriteOnly) && f.write(webDeckPage(home.model).toUtf8()) > 0;
    }
    Column real, offscreen, web;
    for (auto _ : state) {
        // In turns, so the other load on a shared machine falls on the three alike.
        for (int i = 0; i < starts; ++i) {
            const double cpu = i == starts - 1 ? cpuSeconds : 0;
            startProgramOnce(home, display.name(), cpu, real);
            startProgramOnce(home, QString(), cpu, offscreen);
            if (withWeb)
                startWebDeckOnce(page, display.name(), cpu, web);
        }
        state.SetIterationTime(1);
    }
    if (!real.measured) {
        state.SkipWithError("the program's window did not come up");
        return;
    }
    const QString none = QStringLiteral("not measured");
    auto row = [&](const QString &key, const QString &figure, const QString &a, const QString &b,
                   const QString &c, const QString &target, std::optional<bool> met) {
        reportFigure(key, figure,
                     a + QStringLiteral(" | ") + b + QStringLiteral(" | ") +
                         (web.measured ? c : none),
                     target, met);
    };
    auto ratioMet = [&](const std::vector<double> &ours, const std::vector<double> &theirs,
                        double ratio) -> std::optional<bool> {
        if (ours.empty() || theirs.empty())
            return std::nullopt;
        return median(ours) <= ratio * median(theirs);
    };
    auto ratioText = [&](const std::vector<double> &ours, const std::vector<double> &theirs) {
        if (ours.empty() || theirs.empty())
            return QString();
        return QStringLiteral(" (%1x)").arg(median(ours) / median(theirs), 0, 'f', 2);
    };
    row(QStringLiteral("W1"),
        QStringLiteral("start to first frame (median of %1 starts)").arg(real.firstFrame.size()),
        msText(real.firstFrame) + ratioText(real.firstFrame, web.firstFrame),
        msText(offscreen.firstFrame), msText(web.firstFrame),
        QStringLiteral("<= 0.5x the web view"), ratioMet(real.firstFrame, web.firstFrame, 0.5));
    row(QStringLiteral("W2"),
        QStringLiteral("start to the finished deck on screen (the frame taken in after the hotkey "
                       "list came)"),
        msText(real.deckFrame) + ratioText(real.deckFrame, web.deckFrame),
        msText(offscreen.deckFrame), msText(web.deckFrame), QStringLiteral("<= 0.5x"),
        ratioMet(real.deckFrame, web.deckFrame, 0.5));
    std::optional<bool> pssMet;
    if (!real.pss.empty())
        pssMet = median(real.pss) <= 90 &&
                 (web.pss.empty() || median(real.pss) <= 0.25 * median(web.pss));
    row(QStringLiteral("W3"),
        QStringLiteral("memory, proportional share (PSS) of the whole process tree (%1 / %2 "
                       "processes)")
            .arg(real.processes)
            .arg(web.processes),
        mbText(real.pss) + ratioText(real.pss, web.pss), mbText(offscreen.pss), mbText(web.pss),
        QStringLiteral("<= 0.25x (<= 90 MiB)"), pssMet);
    row(QStringLiteral("W4"), QStringLiteral("memory, resident (RSS) sum of the process tree"),
        mbText(real.rss) + ratioText(real.rss, web.rss), mbText(offscreen.rss), mbText(web.rss),
        QStringLiteral("<= 0.15x"), ratioMet(real.rss, web.rss, 0.15));
    row(QStringLiteral("W5"),
        QStringLiteral("CPU with the pointer resting on a tile whose name scrolls (%1 frames a "
                       "second)")
            .arg(real.scrollFrames, 0, 'f', 0),
        percentText(real.cpuScroll), QStringLiteral("— (no pointer)"), QStringLiteral("—"),
        QStringLiteral("<= 10 % of one core"),
        std::isnan(real.cpuScroll) ? std::nullopt : std::optional<bool>(real.cpuScroll <= 10));
    row(QStringLiteral("W6"),
        QStringLiteral("CPU with the window shown and nothing changing (frames a second: %1 / %2)")
            .arg(real.idleFrames, 0, 'f', 1)
            .arg(offscreen.idleFrames, 0, 'f', 1),
        percentText(real.cpuIdle), percentText(offscreen.cpuIdle), percentText(web.cpuIdle),
        QStringLiteral("≈ 0 (no frame drawn)"),
        std::isnan(real.idleFrames)
            ? std::nullopt
            : std::optional<bool>(real.idleFrames == 0 && real.cpuIdle < 1.0));
    reportFigure(
        QStringLiteral("W7"), QStringLiteral("renderer the program took"),
        real.renderer + QStringLiteral(" | ") + offscreen.renderer + QStringLiteral(" | ") +
            (web.measured ? QStringLiteral("Chromium as it starts on that display") : none),
        QStringLiteral("(info)"), std::nullopt);
#endif
}

// ---- motion under the window --------------------------------------------------------------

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
    const bool busy = state.range(0) != 0;
    const double seconds = envSeconds("KUMOPAD_BENCH_MOTION_SECONDS", 60);
    testkit::VirtualDisplay display;
    Home home;
    if (const char *missing = missingForWindow(display, home)) {
        state.SkipWithError(missing);
        return;
    }
    App app(home, display.name());
    if (!app.start()) {
        state.SkipWithError("the program did not start");
        return;
    }
    std::optional<QRect> window;
    const bool up = waitUntil(
        [&] {
            if (!window && app.firstFrame() >= 0)
                window = windowNamed(display.name(), QStringLiteral("^Kumopad$"));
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
    int busyThreads = 0;
    for (auto _ : state) {
        std::optional<CoreLoad> load;
        if (busy) {
            load.emplace(seconds + 5);
            busyThreads = load->threads();
        }
        std::atomic<bool> stop{false};
        std::vector<double> sleepPeriods;
        std::thread loop([&] { sleepPeriods = sleepLoop(stop); });
        const qsizetype framesBefore = app.frameCount();
        const double from = nowMs();
        sleepFor(int(seconds * 1000));
        const double to = nowMs();
        stop = true;
        loop.join();
        if (load)
            load->stop();
        sleepFor(300); // the last frames are in the log
        const std::vector<double> at = home.framesReceived(from, to);
        std::vector<double> periods;
        for (std::size_t i = 1; i < at.size(); ++i)
            periods.push_back(at[i] - at[i - 1]);
        program = summary(periods);
        limit = summary(sleepPeriods);
        framesPerSecond = double(app.frameCount() - framesBefore) / ((to - from) / 1000);
        state.SetIterationTime(seconds);
    }
    state.counters["median_ms"] = program.median;
    state.counters["p99_dev_ms"] = program.p99;
    state.counters["limit_p99_ms"] = limit.p99;
    state.counters["window_fps"] = framesPerSecond;
    const double target = busy ? 8.0 : 4.0;
    const QString key = busy ? QStringLiteral("3g") : QStringLiteral("3f");
    const QString what =
        QStringLiteral("motion frames under the real window (Xvfb, %1, a tile's name scrolling "
                       "under the pointer, %2 window frames a second), %3, unprivileged, %4 s, as "
                       "received by the simulator")
            .arg(app.renderer())
            .arg(framesPerSecond, 0, 'f', 0)
            .arg(busy ? QStringLiteral("every core busy (%1 busy threads)").arg(busyThreads)
                      : QStringLiteral("idle machine"))
            .arg(seconds);
    reportFigure(key, what + QStringLiteral(": median period"), ms(program.median),
                 QStringLiteral("33 ms +/- 1 ms"),
                 program.count > 0 && std::abs(program.median - kTick) <= 1.0);
    // The machine's own limit decides what can be asked of the program: past the target, the
    // figure says so instead of failing.
    std::optional<bool> met;
    QString verdictNote;
    if (program.count > 0) {
        if (program.p99 <= target)
            met = true;
        else if (limit.p99 > target)
            verdictNote = QStringLiteral("; the machine's own limit is past the target");
        else
            met = false;
    }
    reportFigure(
        key + QStringLiteral("p"),
        what + QStringLiteral(": p99 of |period - 33 ms| (%1 periods), and as a ratio to "
                              "the machine's own limit (33 ms clock_nanosleep loop, "
                              "normal policy, same run)%2")
                   .arg(program.count)
                   .arg(verdictNote),
        ms(program.p99) +
            QStringLiteral(" = %1x the limit of ").arg(program.p99 / limit.p99, 0, 'f', 2) +
            ms(limit.p99),
        busy ? QStringLiteral("<= 8 ms") : QStringLiteral("<= 4 ms"), met);
    reportFigure(key + QStringLiteral("s"),
                 QStringLiteral("motion clock scheduling the program obtained, unprivileged"),
                 app.clockLine().isEmpty() ? QStringLiteral("(not logged)") : app.clockLine(),
                 QStringLiteral("(info)"), std::nullopt);
#endif
}

} // namespace

BENCHMARK(BM_WhatTheUserSees)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_MotionUnderAnimatingWindow)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

KUMOPAD_BENCH_MAIN(QCoreApplication)
