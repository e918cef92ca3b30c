#pragma once

#include "state/records.h"

#include <QString>

#include <optional>

namespace kumopad {

class AppStore;
class HotkeyEngine;

// Plays schedules and the perma loop on one-shot timers armed at the start of each pass; run
// tokens and the container generation keep timers of stopped runs from acting.
class ScheduleRunner {
public:
    ScheduleRunner(AppStore &store, HotkeyEngine &hotkeys);

    void triggerSchedule(const QString &scheduleId);
    void stopSchedule(const QString &scheduleId);
    // Cancels every run (reset all): all timers, every token bumped, runningSchedules emptied.
    void stopAll();
    // Replaces the perma loop (id forced to "__perma", play mode "loop"), saves the profile and
    // restarts it when it was running and still has steps.
    void setPermaLoop(const std::optional<Schedule> &loop);
    void startPermaLoop();
    void stopPermaLoop();

private:
    AppStore &m_store;
    HotkeyEngine &m_hotkeys;
};

} // namespace kumopad
