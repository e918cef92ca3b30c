#pragma once

#include "base/clock.h"

#include <QHash>
#include <QList>
#include <QString>

#include <utility>

namespace kumopad {

// The process-wide registries that live beside the state container and outlive it. Every load
// of the state (by Services: the first, each restart, and a new set of services) bumps
// `storeGeneration`, so timers armed against an earlier load find a different generation and do
// nothing.
//
// The counters only ever go up, across restarts too: a run compares the token it started with,
// and a counter that started again at 0 would hand an old run the token of a new one.
struct Runtime {
    int scanToken = 0;                                    // bumped by starting and stopping a scan
    QHash<QString, QList<Clock::TimerId>> scheduleTimers; // schedule id -> timers of its pass
    QHash<QString, int> scheduleTokens; // bumped by starting or stopping a schedule
    int storeGeneration = 0;            // bumped for every new container
    bool motionRunning = false;

    int bumpScheduleToken(const QString &id) { return ++scheduleTokens[id]; }
    int scheduleToken(const QString &id) const { return scheduleTokens.value(id, 0); }

    // A restart of the interface: every pending schedule timer is cancelled and every token
    // moves on, so nothing started before can act again; the counters keep counting.
    void endRuns(Clock &clock) {
        for (const auto &timers : std::as_const(scheduleTimers))
            for (Clock::TimerId id : timers)
                clock.cancel(id);
        scheduleTimers.clear();
        for (auto it = scheduleTokens.begin(); it != scheduleTokens.end(); ++it)
            ++it.value();
        ++scanToken;
        motionRunning = false;
    }
};

} // namespace kumopad
