#pragma once

#include "engine/fireoutcome.h"
#include "storage/records.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace kumopad {

class AppStore;
class Services;
class HotkeyEngine;
struct State;

// Whether a start of the schedule (or the perma loop, by its id) is refused: Unknown when there
// is no such schedule or it has no steps, Locked when it is locked. nullopt: it may start.
std::optional<FireOutcome> scheduleRefusal(const State &state, const QString &scheduleId);

// Plays schedules and the perma loop on one-shot timers armed at the start of each pass; run
// tokens and the container generation keep timers of stopped runs from acting.
class ScheduleRunner {
public:
    ScheduleRunner(Services &services, HotkeyEngine &hotkeys);

    // Starts (or restarts) a run; Fired, or the refusal (see scheduleRefusal; nothing changes).
    FireOutcome triggerSchedule(const QString &scheduleId);
    void stopSchedule(const QString &scheduleId);
    // Cancels every run (reset all): all timers, every token bumped, runningSchedules emptied.
    void stopAll();
    // Replaces the perma loop (id forced to "__perma", play mode "loop"), saves the profile and
    // restarts it when it was running and still has steps.
    void setPermaLoop(const std::optional<Schedule> &loop);
    void startPermaLoop();
    void stopPermaLoop();

private:
    struct Run;

    // Token bump, timer cancel and table entry removal; the caller updates runningSchedules.
    void cancelRun(const QString &scheduleId);
    void startPass(const std::shared_ptr<Run> &run);
    void endOfPass(const std::shared_ptr<Run> &run);
    // Whether a timer of this run may still act: its token is current and its container is.
    bool isCurrent(const Run &run) const;
    QCoro::Task<> runStep(ScheduleStep step);

    AppStore &m_store;
    Services &m_services;
    HotkeyEngine &m_hotkeys;
    // Timers that fire after the runner is gone find this expired and do nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace kumopad
