// Figure 7: a cycle as the user sees it, on the real clock. The state container and the engine
// (a real SystemClock, real sockets) against one simulator on loopback play a cycle of a few
// passes: hotkey A at once, hotkey R 0.5 s later (its auto-revert is 5 s), hotkey B at 5 s, a
// combo of three members at 7 s, a last gap of 1 s; then the next pass, 60 ms after the end of
// the last gap. Every request is timed where the simulator received it (its message log, on the
// machine's steady clock to the microsecond) and compared with where the timeline puts it,
// counted from the start of the cycle: passes follow one another at the sum of their delays plus
// 60 ms, and each revert falls 5 s after the fire that switched its hotkey on (so the fire's reply
// counts against it). The same is given for the time each request was handed to the program's
// socket, which leaves out the simulator's own wake-up. KUMOPAD_BENCH_CYCLE_PASSES sets the passes
// (3 by default, 24.2 s).

#include "benchsupport.h"

#include "engine/engine.h"
#include "state/services.h"

#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace kumopad;
using namespace kumopad::bench;

namespace {

const QString kCombo = QStringLiteral("c1700000000001");
const QString kCycle = QStringLiteral("s1700000000002");
constexpr double kRevertSeconds = 5;
constexpr double kEndOfPassMs = 60;

// One request the simulator should receive: when, counted from the start of the cycle, and what
// it names (message type and hotkey id or expression file).
struct Planned {
    double at;
    QString key;
};

// What a received or written request names, or nothing for other messages.
QString requestKey(const Json &message) {
    const QString type = toQt(stringMember(message, "messageType").value_or(""));
    const Json data = message.value("data", Json::object());
    if (type == QLatin1String("HotkeyTriggerRequest"))
        return type + QLatin1Char(' ') + toQt(stringMember(data, "hotkeyID").value_or(""));
    if (type == QLatin1String("ExpressionActivationRequest"))
        return type + QLatin1Char(' ') + toQt(stringMember(data, "expressionFile").value_or(""));
    return {};
}

struct Timeline {
    QList<Schedule> schedules;
    std::vector<Planned> planned; // in the order the simulator must receive them
    double lengthMs = 0;
};

// The cycle and, worked out from the rules rather than from the runner, its timeline.
Timeline cycle(LiveDeck &deck, int passes) {
    struct Step {
        double delayS;
        QString action, target;
    };
    const QString a = deck.hotkeyId(1), r = deck.hotkeyId(11), b = deck.hotkeyId(6);
    const std::vector<Step> steps{
        {0, QStringLiteral("hotkey"), a},     {0.5, QStringLiteral("gap"), {}},
        {0, QStringLiteral("hotkey"), r},     {4.5, QStringLiteral("gap"), {}},
        {0, QStringLiteral("hotkey"), b},     {2, QStringLiteral("gap"), {}},
        {0, QStringLiteral("combo"), kCombo}, {1, QStringLiteral("gap"), {}}};
    // The combo's members as it sends them: a ToggleExpression hotkey with a file switches the
    // expression, the others are triggered.
    const State &state = deck.store().state();
    QStringList memberKeys;
    for (const QString &id : state.combo(kCombo)->members) {
        const HotkeyEntry *h = state.hotkey(id);
        memberKeys << (h->type == QLatin1String("ToggleExpression") && !h->file.isEmpty()
                           ? QStringLiteral("ExpressionActivationRequest ") + h->file
                           : QStringLiteral("HotkeyTriggerRequest ") + id);
    }

    Timeline t;
    Schedule s;
    s.id = kCycle;
    s.name = QStringLiteral("Bench cycle");
    s.times = passes;
    double passMs = 0;
    for (const Step &step : steps) {
        ScheduleStep st;
        st.action = step.action;
        st.target = step.target;
        st.delay = step.delayS;
        st.unit = QStringLiteral("s");
        s.steps << st;
        passMs += step.delayS * 1000;
    }
    t.schedules << s;
    passMs += kEndOfPassMs;
    bool rOn = state.hotkey(r)->enabled;
    for (int pass = 0; pass < passes; ++pass) {
        double at = pass * passMs;
        for (const Step &step : steps) {
            at += step.delayS * 1000;
            if (step.action == QLatin1String("hotkey")) {
                t.planned.push_back({at, QStringLiteral("HotkeyTriggerRequest ") + step.target});
                if (step.target == r && (rOn = !rOn)) { // switched on: its revert is armed
                    t.planned.push_back(
                        {at + kRevertSeconds * 1000, QStringLiteral("HotkeyTriggerRequest ") + r});
                    rOn = false; // before the next pass
                }
            } else if (step.action == QLatin1String("combo")) {
                for (const QString &k : memberKeys)
                    t.planned.push_back({at, k});
            }
        }
    }
    std::stable_sort(t.planned.begin(), t.planned.end(),
                     [](const Planned &x, const Planned &y) { return x.at < y.at; });
    t.lengthMs = passes * passMs;
    return t;
}

struct Observed {
    double at; // ms, on the steady clock
    QString key;
};

std::vector<Observed> receivedBySimulator(const QString &logPath, double since) {
    std::vector<Observed> out;
    QFile f(logPath);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const auto entry = parseJson(QString::fromUtf8(line));
        if (!entry || stringMember(*entry, "dir").value_or("") != "in")
            continue;
        const double at = entry->value("mono", 0.0);
        const QString key = requestKey(entry->value("message", Json::object()));
        if (at >= since && !key.isEmpty())
            out.push_back({at, key});
    }
    return out;
}

std::vector<Observed> writtenBySocket(SocketLog &log, double since) {
    std::vector<Observed> out;
    std::lock_guard lock(log.mutex);
    for (const auto &socket : log.sockets)
        for (const auto &frame : socket) {
            if (!frame.sent || frame.at < since)
                continue;
            const auto message = parseJson(frame.text);
            const QString key = message ? requestKey(*message) : QString();
            if (!key.isEmpty())
                out.push_back({frame.at, key});
        }
    std::stable_sort(out.begin(), out.end(),
                     [](const Observed &x, const Observed &y) { return x.at < y.at; });
    return out;
}

struct Comparison {
    bool inOrder = false;
    int matched = 0;
    std::vector<double> deviations; // |observed - planned|, ms
    double worst = NAN;
    QString firstMismatch;
    QStringList lines; // each request: planned time, what, how late
};

// The observed requests against the timeline: whether they are the planned ones in the planned
// order, and how far each one (the n-th request of a kind against the n-th planned one of that
// kind) lies from its time.
Comparison compare(const std::vector<Planned> &planned, const std::vector<Observed> &observed,
                   double startMs) {
    Comparison c;
    c.inOrder = planned.size() == observed.size();
    for (std::size_t i = 0; i < std::min(planned.size(), observed.size()); ++i)
        if (planned[i].key != observed[i].key) {
            c.inOrder = false;
            c.firstMismatch = QStringLiteral("#%1: planned %2, received %3")
                                  .arg(i)
                                  .arg(planned[i].key, observed[i].key);
            break;
        }
    QHash<QString, std::vector<double>> seen;
    for (const Observed &o : observed)
        seen[o.key].push_back(o.at);
    QHash<QString, std::size_t> used;
    for (const Planned &p : planned) {
        auto it = seen.find(p.key);
        std::size_t &n = used[p.key];
        if (it == seen.end() || n >= it->size())
            continue;
        const double late = (*it)[n++] - (startMs + p.at);
        c.deviations.push_back(std::abs(late));
        c.lines << QStringLiteral("%1 ms  %2  %3%4 ms")
                       .arg(p.at, 8, 'f', 0)
                       .arg(p.key, -40)
                       .arg(late >= 0 ? QStringLiteral("+") : QString())
                       .arg(late, 0, 'f', 2);
        ++c.matched;
    }
    c.worst = maxOf(c.deviations);
    return c;
}

// Runs the event loop for `ms` the way the program does, asleep between events.
void runEventLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_CycleTimeline(benchmark::State &state) {
    const int passes = envInt("KUMOPAD_BENCH_CYCLE_PASSES", 3);
    static LiveDeck *deck = [] {
        auto *d = new LiveDeck;
        if (!d->start(1, 40))
            std::fprintf(stderr, "bench_cycle: the simulated instance did not connect\n");
        return d;
    }();
    Services &services = deck->services();
    AppStore &store = services.store();
    if (services.instances().connectedSessions().isEmpty()) {
        state.SkipWithError("the simulator did not connect");
        return;
    }
    Combo combo;
    combo.id = kCombo;
    combo.name = QStringLiteral("Bench combo");
    combo.members = {deck->hotkeyId(0), deck->hotkeyId(2), deck->hotkeyId(3)};
    services.profiles().addCombo(combo);
    services.profiles().setHotkeyMeta(deck->hotkeyId(11), Json{{"autorevert", kRevertSeconds}});
    const Timeline timeline = cycle(*deck, passes);
    services.profiles().setSchedules(timeline.schedules);

    Comparison received, written;
    for (auto _ : state) {
        deck->log().clear();
        runEventLoopFor(300); // the saves above are behind us
        const double start = nowMs();
        deck->engine().schedules().triggerSchedule(kCycle);
        runEventLoopFor(int(timeline.lengthMs) + 500);
        if (store.state().runningSchedules.contains(kCycle))
            std::fprintf(stderr, "bench_cycle: the cycle was still running at its end\n");
        received = compare(timeline.planned,
                           receivedBySimulator(deck->simulatorLogs().value(0), start - 1), start);
        written = compare(timeline.planned, writtenBySocket(deck->log(), start - 1), start);
        state.SetIterationTime(timeline.lengthMs / 1000);
    }
    std::fprintf(stderr, "bench_cycle: planned (from the start), request, received - planned:\n");
    for (const QString &line : std::as_const(received.lines))
        std::fprintf(stderr, "  %s\n", qPrintable(line));
    if (!received.firstMismatch.isEmpty())
        std::fprintf(stderr, "bench_cycle: out of order: %s\n", qPrintable(received.firstMismatch));
    const int n = int(timeline.planned.size());
    state.counters["worst_ms"] = received.worst;
    state.counters["requests"] = received.matched;
    const QString what =
        QStringLiteral(
            "cycle timeline on the real clock, %1 passes of hotkey / 0.5 s / hotkey with "
            "a 5 s auto-revert / 4.5 s / hotkey / 2 s / combo of 3 / 1 s, %2 requests")
            .arg(passes)
            .arg(n);
    reportFigure(QStringLiteral("7a"),
                 what + QStringLiteral(": worst |received - planned| at the simulator"),
                 ms(received.worst), QStringLiteral("<= 5 ms"),
                 received.matched == n && received.worst <= 5.0);
    reportFigure(QStringLiteral("7ao"), what + QStringLiteral(": received in the planned order"),
                 received.inOrder
                     ? QStringLiteral("yes, %1 of %2").arg(received.matched).arg(n)
                     : QStringLiteral("no (%1 of %2 matched)").arg(received.matched).arg(n),
                 QStringLiteral("the planned order"), received.inOrder);
    reportFigure(QStringLiteral("7ab"),
                 QStringLiteral("cycle timeline: |received - planned| at the simulator, median / "
                                "p99; worst at the program's socket"),
                 QStringLiteral("%1 / %2; %3")
                     .arg(ms(median(received.deviations)), ms(percentile(received.deviations, 99)),
                          ms(written.worst)),
                 QStringLiteral("(breakdown)"), std::nullopt);
}

} // namespace

BENCHMARK(BM_CycleTimeline)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

KUMOPAD_BENCH_MAIN(QGuiApplication)
