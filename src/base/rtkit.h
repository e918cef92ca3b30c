#pragma once

#include "base/result.h"

#include <QString>

namespace kumopad::rtkit {

// Realtime scheduling for one thread of this process through RTKit (org.freedesktop.RealtimeKit1
// on the system bus), as desktop programs get it without privileges of their own. RTKit hands
// out SCHED_RR up to its MaxRealtimePriority to a process whose RLIMIT_RTTIME is at most its
// RTTimeUSecMax (a realtime thread that runs that long without sleeping is stopped by the
// kernel), so the limit is set first. Linux only; everything blocks for at most `timeoutMs` and
// may be called from any thread. `busAddress` empty: the system bus.
struct Grant {
    int priority = 0;      // the realtime priority obtained
    qint64 rttimeUsec = 0; // RLIMIT_RTTIME as set for it
};
Result<Grant> makeThreadRealtime(qint64 tid, int priority, int timeoutMs = 2000,
                                 const QString &busAddress = {});

// A lower nice value for the thread (RTKit's MakeThreadHighPriority), bounded by RTKit's
// MinNiceLevel; the nice value obtained.
Result<int> makeThreadHighPriority(qint64 tid, int nice, int timeoutMs = 2000,
                                   const QString &busAddress = {});

} // namespace kumopad::rtkit
