#pragma once

#include "engine/hotkeyengine.h"
#include "engine/scanner.h"
#include "engine/schedulerunner.h"
#include "motion/idlemotion.h"

#include <memory>

namespace kumopad {

class AppStore;
class Services;

// The action engine of one state container: every action that sends to VTube Studio.
class Engine {
public:
    explicit Engine(Services &services);

    HotkeyEngine &hotkeys() { return m_hotkeys; }
    ScheduleRunner &schedules() { return m_schedules; }
    Scanner &scanner() { return m_scanner; }
    IdleMotion &motion() { return m_motion; }

    // Stops every run, the scan and the motion, resets every connected instance and shows the
    // whole deck off; returns as soon as the requests are issued.
    void resetAllExpressions();

private:
    AppStore &m_store;
    Services &m_services;
    HotkeyEngine m_hotkeys;
    ScheduleRunner m_schedules;
    IdleMotion m_motion;
    Scanner m_scanner;
    // The store keeps the perma-loop stopper and the restart hook; both find this expired once
    // the engine is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    // Schedules, the perma loop, the scan and the idle motion: nothing of them acts afterwards.
    void stopRuns();
};

} // namespace kumopad
