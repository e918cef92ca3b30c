#pragma once

#include "engine/hotkeyengine.h"
#include "engine/scanner.h"
#include "engine/schedulerunner.h"
#include "motion/idlemotion.h"

namespace kumopad {

class AppStore;

// The action engine of one state container: every action that sends to VTube Studio.
class Engine {
public:
    explicit Engine(AppStore &store);

    HotkeyEngine &hotkeys() { return m_hotkeys; }
    ScheduleRunner &schedules() { return m_schedules; }
    Scanner &scanner() { return m_scanner; }
    IdleMotion &motion() { return m_motion; }

    // Stops every run, the scan and the motion, resets every connected instance and shows the
    // whole deck off; returns as soon as the requests are issued.
    void resetAllExpressions();

private:
    AppStore &m_store;
    HotkeyEngine m_hotkeys;
    ScheduleRunner m_schedules;
    IdleMotion m_motion;
    Scanner m_scanner;

    // Loading another model stops the perma loop through the store; the registration ends
    // with the engine, so the store never calls into a runner that is gone.
    class PermaLoopStopper {
    public:
        PermaLoopStopper(AppStore &store, ScheduleRunner &schedules);
        ~PermaLoopStopper();
        PermaLoopStopper(const PermaLoopStopper &) = delete;
        PermaLoopStopper &operator=(const PermaLoopStopper &) = delete;

    private:
        AppStore &m_store;
    };
    PermaLoopStopper m_permaLoopStopper; // last: unregistered before the runner is destroyed
};

} // namespace kumopad
