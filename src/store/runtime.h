#pragma once

#include "base/clock.h"

#include <QHash>
#include <QList>
#include <QString>

namespace kumopad {

// The process-wide registries that live beside the state container. They outlive a container:
// restarting the interface creates a new container and bumps `storeGeneration`, so timers armed by
// an earlier container find a different generation and do nothing.
struct Runtime {
    int scanToken = 0;                                    // bumped by starting and stopping a scan
    QHash<QString, QList<Clock::TimerId>> scheduleTimers; // schedule id -> timers of its pass
    QHash<QString, int> scheduleTokens; // bumped by starting or stopping a schedule
    int storeGeneration = 0;            // bumped for every new container
    bool motionRunning = false;

    int bumpScheduleToken(const QString &id) { return ++scheduleTokens[id]; }
    int scheduleToken(const QString &id) const { return scheduleTokens.value(id, 0); }
};

} // namespace kumopad
