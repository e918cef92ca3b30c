#include "engine/schedulerunner.h"

#include "engine/hotkeyengine.h"
#include "state/services.h"
#include "storage/profile.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace kumopad {

namespace {

const QLatin1String permaId("__perma");

// The next pass starts this long after a pass's last step, so a loop of zero delays still
// leaves the event loop room between passes.
constexpr qint64 endOfPassMs = 60;

// Offsets far beyond any real schedule (imported data may hold anything) stay representable.
qint64 toMs(double ms) { return std::llround(std::clamp(ms, 0.0, 9e15)); }

// How many passes a run plays: unlimited for "loop"; otherwise `times` rounded up (2.5 plays
// three), and never fewer than one, so a missing or zero count still plays once.
std::optional<qint64> passCount(const Schedule &schedule) {
    if (schedule.playMode == QLatin1String("loop"))
        return std::nullopt;
    const double passes = std::ceil(schedule.times);
    if (!(passes >= 1))
        return 1;
    return static_cast<qint64>(std::min(passes, 1e15));
}

} // namespace

struct ScheduleRunner::Run {
    QString id;
    int token = 0;
    // The steps as they were at the start: an edit applies from the next start on.
    QList<ScheduleStep> steps;
    std::optional<qint64> passes; // none: until stopped
    qint64 started = 0;
};

ScheduleRunner::ScheduleRunner(Services &services, HotkeyEngine &hotkeys)
    : m_store(services.store()), m_services(services), m_hotkeys(hotkeys) {}

namespace {

const Schedule *findSchedule(const State &state, const QString &scheduleId) {
    for (const auto &s : state.schedules)
        if (s.id == scheduleId)
            return &s;
    if (state.permaLoop && state.permaLoop->id == scheduleId)
        return &*state.permaLoop;
    return nullptr;
}

} // namespace

std::optional<FireOutcome> scheduleRefusal(const State &state, const QString &scheduleId) {
    const Schedule *schedule = findSchedule(state, scheduleId);
    if (!schedule)
        return FireOutcome::Unknown;
    if (schedule->locked.value_or(false))
        return FireOutcome::Locked;
    if (schedule->steps.isEmpty())
        return FireOutcome::Unknown;
    return std::nullopt;
}

FireOutcome ScheduleRunner::triggerSchedule(const QString &scheduleId) {
    if (const auto refused = scheduleRefusal(m_store.state(), scheduleId))
        return *refused;
    const Schedule schedule = *findSchedule(m_store.state(), scheduleId);

    cancelRun(scheduleId);
    auto run = std::make_shared<Run>();
    run->id = scheduleId;
    run->token = m_services.runtime().bumpScheduleToken(scheduleId);
    run->steps = schedule.steps;
    run->passes = passCount(schedule);
    // Armed before the state changes, so a subscriber that stops the schedule in reaction
    // finds the timers to cancel. Nothing fires from here: steps always run from their timers.
    startPass(run);
    m_store.setState([&](State &s) {
        s.runningSchedules.removeAll(scheduleId);
        s.runningSchedules.push_back(scheduleId);
    });
    return FireOutcome::Fired;
}

void ScheduleRunner::stopSchedule(const QString &scheduleId) {
    cancelRun(scheduleId);
    m_store.setState([&](State &s) { s.runningSchedules.removeAll(scheduleId); });
}

void ScheduleRunner::stopAll() {
    Runtime &runtime = m_services.runtime();
    Clock &clock = m_services.clock();
    QSet<QString> ids;
    for (auto it = runtime.scheduleTimers.cbegin(); it != runtime.scheduleTimers.cend(); ++it) {
        ids.insert(it.key());
        for (Clock::TimerId timer : it.value())
            clock.cancel(timer);
    }
    runtime.scheduleTimers.clear();
    for (auto it = runtime.scheduleTokens.cbegin(); it != runtime.scheduleTokens.cend(); ++it)
        ids.insert(it.key());
    for (const QString &id : std::as_const(ids))
        runtime.bumpScheduleToken(id);
    m_store.setState([](State &s) { s.runningSchedules.clear(); });
}

void ScheduleRunner::setPermaLoop(const std::optional<Schedule> &loop) {
    const bool wasRunning = m_store.state().runningSchedules.contains(permaId);
    stopSchedule(permaId);
    std::optional<Schedule> stored = loop;
    if (stored) {
        stored->id = permaId;
        stored->playMode = QStringLiteral("loop");
    }
    m_store.setState([&](State &s) { s.permaLoop = stored; });
    m_services.profiles().saveCurrentProfile();
    // Saving the loop editor applies new steps to a running loop at once; saved empty, it
    // stays stopped.
    if (wasRunning && stored && !stored->steps.isEmpty())
        triggerSchedule(permaId);
}

void ScheduleRunner::startPermaLoop() {
    const std::optional<Schedule> &loop = m_store.state().permaLoop;
    if (loop && !loop->steps.isEmpty())
        triggerSchedule(permaId);
}

void ScheduleRunner::stopPermaLoop() { stopSchedule(permaId); }

void ScheduleRunner::cancelRun(const QString &scheduleId) {
    Runtime &runtime = m_services.runtime();
    runtime.bumpScheduleToken(scheduleId);
    const QList<Clock::TimerId> timers = runtime.scheduleTimers.take(scheduleId);
    for (Clock::TimerId timer : timers)
        m_services.clock().cancel(timer);
}

void ScheduleRunner::startPass(const std::shared_ptr<Run> &run) {
    Clock &clock = m_services.clock();
    const std::weak_ptr<bool> alive = m_alive;
    QList<Clock::TimerId> timers;
    // Every step of the pass is armed now, at its offset from the pass start: steps never wait
    // for one another, so a slow reply delays no later step.
    double offsetMs = 0;
    for (const ScheduleStep &step : std::as_const(run->steps)) {
        offsetMs += stepSeconds(step) * 1000;
        if (step.action == QLatin1String("gap")) // a gap only contributes its delay
            continue;
        timers << clock.singleShot(toMs(offsetMs), [this, alive, run, step] {
            if (alive.expired() || !isCurrent(*run))
                return;
            runStep(step); // runs on by itself; nothing later depends on its end
        });
    }
    ++run->started;
    timers << clock.singleShot(toMs(offsetMs) + endOfPassMs, [this, alive, run] {
        if (!alive.expired())
            endOfPass(run);
    });
    m_services.runtime().scheduleTimers.insert(run->id, timers);
}

void ScheduleRunner::endOfPass(const std::shared_ptr<Run> &run) {
    Runtime &runtime = m_services.runtime();
    if (!isCurrent(*run) || !runtime.scheduleTimers.contains(run->id))
        return;
    if (!run->passes || run->started < *run->passes) {
        startPass(run);
        return;
    }
    runtime.scheduleTimers.remove(run->id);
    m_store.setState([&](State &s) { s.runningSchedules.removeAll(run->id); });
}

bool ScheduleRunner::isCurrent(const Run &run) const {
    const Runtime &runtime = m_services.runtime();
    return runtime.scheduleToken(run.id) == run.token &&
           runtime.storeGeneration == m_services.generation();
}

QCoro::Task<> ScheduleRunner::runStep(ScheduleStep step) {
    // Targets are looked up when the step acts, in whatever deck is current then; ids that
    // are gone do nothing.
    if (step.action == QLatin1String("hotkey")) {
        const bool setOn = step.mode == QLatin1String("set on");
        if (setOn || step.mode == QLatin1String("set off")) {
            const HotkeyEntry *hotkey = m_store.state().hotkey(step.target);
            if (!hotkey || hotkey->enabled == setOn)
                co_return;
        }
        co_await m_hotkeys.triggerHotkey(step.target);
    } else if (step.action == QLatin1String("combo")) {
        co_await m_hotkeys.toggleCombo(step.target);
    } else if (step.action == QLatin1String("schedule")) {
        triggerSchedule(step.target); // the target runs on its own; this step does not wait
    }
}

} // namespace kumopad
