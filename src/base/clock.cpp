#include "base/clock.h"

#include "base/rtkit.h"

#include "base/logging.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace kumopad {

qint64 secondsToTimerMs(double seconds) {
    constexpr double maxMs = 1e15;
    const double ms = seconds * 1000;
    return std::isfinite(ms) ? std::llround(std::clamp(ms, 0.0, maxMs)) : qint64(maxMs);
}

void TimerHandle::singleShot(qint64 ms, Clock::Callback fn, Clock::Precision precision) {
    cancel();
    m_id = m_clock->singleShot(ms, std::move(fn), precision);
}

void TimerHandle::periodic(qint64 ms, Clock::Callback fn, Clock::Precision precision) {
    cancel();
    m_id = m_clock->periodic(ms, std::move(fn), precision);
}

void TimerHandle::cancel() {
    if (m_id != 0 && m_clock)
        m_clock->cancel(m_id);
    m_id = 0;
}

// ---------------------------------------------------------------------------------------------

namespace {
QElapsedTimer &processTimer() {
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t;
}
} // namespace

SystemClock::SystemClock(QObject *parent) : QObject(parent) { processTimer(); }

SystemClock::~SystemClock() {
    for (auto &[id, timer] : m_timers)
        delete timer;
}

qint64 SystemClock::wallMs() const { return QDateTime::currentMSecsSinceEpoch(); }
qint64 SystemClock::monotonicMs() const { return processTimer().elapsed(); }

Clock::TimerId SystemClock::singleShot(qint64 ms, Callback fn, Precision precision) {
    return start(ms, false, std::move(fn), precision);
}
Clock::TimerId SystemClock::periodic(qint64 ms, Callback fn, Precision precision) {
    return start(ms, true, std::move(fn), precision);
}

Clock::TimerId SystemClock::start(qint64 ms, bool repeat, Callback fn, Precision precision) {
    const TimerId id = m_next++;
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    // The precision is the caller's to choose, never the interval's: Qt makes a timer of 2 s or
    // more coarse unless told otherwise, and 5 % of a 5 s revert is a quarter of a second late.
    timer->setTimerType(precision == Precision::Coarse ? Qt::CoarseTimer : Qt::PreciseTimer);
    m_timers.emplace(id, timer);
    const qint64 period = std::max<qint64>(ms, 0);
    auto shared = std::make_shared<Callback>(std::move(fn));
    // QTimer takes an int interval (about 24.8 days at most); longer waits (a 999-hour gap) are
    // armed in pieces against the monotonic deadline.
    auto deadline = std::make_shared<qint64>(monotonicMs() + period);
    // The kernel lets the event loop's poll run past its timeout by 0.1 % of the wait (0.5 % at a
    // positive nice value), whatever the timer type: 5 ms late on a 5 s auto-revert, and a cycle
    // adds it up pass after pass. A precise wait of more than 100 ms therefore wakes that much
    // early and ends with a short wait, whose slack is a fraction of a millisecond.
    const bool precise = precision == Precision::Precise;
    auto arm = [this, timer, deadline, precise] {
        qint64 left = std::max<qint64>(*deadline - monotonicMs(), 0);
        if (precise && left > 100)
            left -= left / 200 + 1;
        timer->start(static_cast<int>(std::min<qint64>(left, INT_MAX)));
    };
    QObject::connect(timer, &QTimer::timeout, this,
                     [this, id, repeat, shared, deadline, period, arm] {
                         if (monotonicMs() < *deadline) {
                             arm();
                             return;
                         }
                         if (repeat) {
                             *deadline += std::max<qint64>(period, 1);
                             arm();
                         } else {
                             auto it = m_timers.find(id);
                             if (it != m_timers.end()) {
                                 it->second->deleteLater();
                                 m_timers.erase(it);
                             }
                         }
                         (*shared)();
                     });
    arm();
    return id;
}

void SystemClock::cancel(TimerId id) {
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    it->second->stop();
    it->second->deleteLater();
    m_timers.erase(it);
}

bool SystemClock::isActive(TimerId id) const { return m_timers.count(id) != 0; }

Clock &SystemClock::preciseClock() {
    if (!m_preciseChosen) {
        m_preciseChosen = true;
        // Even at normal priority a timing thread of its own is what keeps the period while the
        // UI thread draws or lays out for tens of milliseconds; the UI thread's own timer cannot.
        PreciseClock::Options options;
        options.callbacks = PreciseClock::Callbacks::OnTimingThread;
        m_precise = std::make_unique<PreciseClock>(options);
        qCInfo(lcClock).noquote() << "precise timers: timing thread at"
                                  << m_precise->priorityText();
    }
    return *m_precise;
}

// ---------------------------------------------------------------------------------------------

namespace {

std::int64_t steadyNs() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

const QEvent::Type deliveryEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

struct DeliveryEvent : QEvent {
    DeliveryEvent(Clock::TimerId id, std::int64_t due, std::int64_t woke)
        : QEvent(deliveryEventType), id(id), dueNs(due), wokeNs(woke) {}
    Clock::TimerId id;
    std::int64_t dueNs;
    std::int64_t wokeNs;
};

// Below the audio threads (rtkit hands out 20 and less, PipeWire takes its maximum), above
// everything of normal policy.
constexpr int realtimePriority = 10;
constexpr int raisedNice = -5;

#ifdef __linux__
// The kernel's struct sched_attr (glibc 2.36 has no declaration of its own, and the kernel header
// clashes with <sched.h>).
struct sched_attr {
    std::uint32_t size;
    std::uint32_t sched_policy;
    std::uint64_t sched_flags;
    std::int32_t sched_nice;
    std::uint32_t sched_priority;
    std::uint64_t sched_runtime;
    std::uint64_t sched_deadline;
    std::uint64_t sched_period;
    std::uint32_t sched_util_min;
    std::uint32_t sched_util_max;
};

using ThreadId = pid_t;
ThreadId currentThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

bool getAttr(ThreadId tid, sched_attr &attr) {
    attr = {};
    return ::syscall(SYS_sched_getattr, tid, &attr, unsigned(sizeof attr), 0u) == 0;
}
bool setAttr(ThreadId tid, sched_attr attr) {
    attr.size = sizeof attr;
    return ::syscall(SYS_sched_setattr, tid, &attr, 0u) == 0;
}
// A process started from a raised thread (a link opened from the UI) starts at normal policy.
constexpr std::uint64_t resetOnFork = 0x01; // SCHED_FLAG_RESET_ON_FORK

bool setRealtime(ThreadId tid, int policy, int priority) {
    sched_attr attr{};
    attr.sched_policy = std::uint32_t(policy);
    attr.sched_flags = resetOnFork;
    attr.sched_priority = std::uint32_t(priority);
    return setAttr(tid, attr);
}
bool setNice(ThreadId tid, int nice) {
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, id_t(tid));
    if (errno != 0)
        return false;
    return nice < now && ::setpriority(PRIO_PROCESS, id_t(tid), nice) == 0;
}
int realtimeCeiling(int policy) {
    const int max = ::sched_get_priority_max(policy);
    int wanted = std::min(realtimePriority, max);
    // Without CAP_SYS_NICE an RLIMIT_RTPRIO (as rtkit or limits.conf set) bounds the priority;
    // asking above it fails, so ask at it.
    rlimit limit{};
    if (::getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur > 0 && int(limit.rlim_cur) < wanted)
        wanted = int(limit.rlim_cur);
    return std::max(wanted, ::sched_get_priority_min(policy));
}
#else
using ThreadId = int;
ThreadId currentThreadId() { return 0; }
#endif

} // namespace

struct PreciseClock::Private {
    struct Timer {
        std::int64_t due;
        std::int64_t period; // 0 for single-shot
        std::shared_ptr<Callback> fn;
        bool pending = false;     // a delivery is on its way to the owner
        std::int64_t takenNs = 0; // when the owner took the last delivery
        bool fired = false;       // single-shot that fell due; goes when its delivery runs
    };

    PreciseClock *q;
    Options options;
    ThreadId ownerTid = currentThreadId();

    mutable std::mutex mutex; // everything below
    std::condition_variable wake;
    std::unordered_map<TimerId, Timer> timers;
    std::set<std::pair<std::int64_t, TimerId>> queue; // (due, id): ties in arming order
    TimerId next = 1;
    bool stopping = false;
    bool boosted = false;
    std::int64_t boostUntil = 0;

    Priority priority = Priority::Normal;
    QString priorityText;
    int ownerPolicy = -1; // realtime policy the owner is raised to, -1: never
    int ownerPriority = 0;
#ifdef __linux__
    sched_attr ownerAttr{}; // as the owner was, restored when we are done
    bool ownerAttrKnown = false;
    bool ownerChanged = false; // its nice value was changed for the clock's lifetime
#endif

    std::function<void(const Delivery &)> observer;
    std::thread thread;

    Private(PreciseClock *q, Options o) : q(q), options(o) {
#ifdef __linux__
        ownerAttrKnown = getAttr(ownerTid, ownerAttr);
        if (ownerAttr.sched_policy == SCHED_OTHER)
            ownerAttr.sched_runtime = 0; // newer kernels read back the slice: keep the default one
#endif
    }

    // On the timing thread, before it waits for anything.
    void takePriority() {
#ifdef __linux__
        const ThreadId self = currentThreadId();
        ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); // wake at the due time, not 50 us later
        if (options.best <= Priority::Realtime) {
            for (int policy : {SCHED_FIFO, SCHED_RR}) {
                const int prio = realtimeCeiling(policy);
                if (!setRealtime(self, policy, prio))
                    continue;
                priority = Priority::Realtime;
                const char *name = policy == SCHED_FIFO ? "SCHED_FIFO" : "SCHED_RR";
                if (options.callbacks == Callbacks::OnTimingThread) {
                    priorityText = QStringLiteral("%1 %2 (callbacks on the timing thread)")
                                       .arg(QLatin1String(name))
                                       .arg(prio);
                } else if (ownerAttrKnown) {
                    ownerPolicy = policy;
                    ownerPriority = std::max(prio - 1, ::sched_get_priority_min(policy));
                    priorityText = QStringLiteral("%1 %2 (owner thread raised to %3 for each "
                                                  "delivery)")
                                       .arg(QLatin1String(name))
                                       .arg(prio)
                                       .arg(ownerPriority);
                } else {
                    priorityText = QStringLiteral("%1 %2 (owner thread unchanged)")
                                       .arg(QLatin1String(name))
                                       .arg(prio);
                }
                return;
            }
        }
        // Refused: a desktop session's RTKit may grant the timing thread what the process may not
        // take (the owner thread is not raised then: RTKit raises single threads on request).
        QString realtimeKitNote;
        if (options.realtimeKit && options.best <= Priority::Realtime) {
            const auto grant =
                rtkit::makeThreadRealtime(self, realtimePriority, 2000, options.realtimeKitBus);
            if (grant) {
                priority = Priority::Realtime;
                priorityText = QStringLiteral("SCHED_RR %1 through RTKit (RLIMIT_RTTIME %2 ms, %3)")
                                   .arg(grant->priority)
                                   .arg(grant->rttimeUsec / 1000)
                                   .arg(options.callbacks == Callbacks::OnTimingThread
                                            ? QStringLiteral("callbacks on the timing thread")
                                            : QStringLiteral("owner thread unchanged"));
                return;
            }
            realtimeKitNote = grant.error();
        }
        if (options.best <= Priority::RaisedNice && setNice(self, raisedNice)) {
            priority = Priority::RaisedNice;
            ownerChanged = options.callbacks == Callbacks::OnOwnerThread && ownerAttrKnown &&
                           setNice(ownerTid, raisedNice);
            priorityText = QStringLiteral("nice %1 (%2)")
                               .arg(raisedNice)
                               .arg(ownerChanged ? QStringLiteral("owner thread too")
                                                 : QStringLiteral("owner thread unchanged"));
            return;
        }
        if (options.realtimeKit && options.best <= Priority::RaisedNice) {
            const auto nice =
                rtkit::makeThreadHighPriority(self, raisedNice, 2000, options.realtimeKitBus);
            if (nice) {
                priority = Priority::RaisedNice;
                priorityText = QStringLiteral("nice %1 through RTKit (owner thread unchanged)")
                                   .arg(nice.value());
                return;
            }
            if (realtimeKitNote.isEmpty())
                realtimeKitNote = nice.error();
        }
        priority = Priority::Normal;
        priorityText =
            realtimeKitNote.isEmpty()
                ? QStringLiteral("normal policy")
                : QStringLiteral("normal policy (realtime refused; %1)").arg(realtimeKitNote);
        return;
#endif
        priority = Priority::Normal;
        priorityText = QStringLiteral("normal policy");
    }

    // Both with the mutex held.
    void boostOwner(std::int64_t now) {
#ifdef __linux__
        if (ownerPolicy < 0)
            return;
        if (!boosted) {
            if (!setRealtime(ownerTid, ownerPolicy, ownerPriority)) {
                ownerPolicy = -1; // refused once: the timing thread alone is raised from now on
                return;
            }
            boosted = true;
        }
        boostUntil = now + options.boostLimitUs * 1000;
#else
        Q_UNUSED(now);
#endif
    }
    void restoreOwner() {
#ifdef __linux__
        if (!boosted)
            return;
        boosted = false;
        setAttr(ownerTid, ownerAttr);
#endif
    }

    void run(std::promise<void> &ready) {
        takePriority();
        ready.set_value();
        std::vector<DeliveryEvent *> posts;
        std::vector<Run> runs;
        std::unique_lock lock(mutex);
        while (!stopping) {
            std::int64_t now = steadyNs();
            if (boosted && now >= boostUntil)
                restoreOwner(); // the owner is busy with something else: it waits as before
            std::int64_t wakeAt = queue.empty() ? INT64_MAX : queue.begin()->first;
            if (boosted)
                wakeAt = std::min(wakeAt, boostUntil);
            if (now < wakeAt) {
                if (wakeAt == INT64_MAX)
                    wake.wait(lock);
                else
                    wake.wait_until(lock, std::chrono::steady_clock::time_point(
                                              std::chrono::nanoseconds(wakeAt)));
                continue;
            }
            while (!queue.empty() && queue.begin()->first <= now) {
                const auto [due, id] = *queue.begin();
                queue.erase(queue.begin());
                Timer &t = timers.at(id);
                if (t.period > 0) {
                    // On the grid from the first due time; slots already past are skipped.
                    t.due = due + t.period;
                    if (t.due <= now)
                        t.due += ((now - t.due) / t.period + 1) * t.period;
                    queue.emplace(t.due, id);
                } else {
                    t.fired = true;
                }
                if (options.callbacks == Callbacks::OnTimingThread) {
                    runs.push_back({id, due, now, t.fn});
                    continue;
                }
                // A slot that fell due before the owner ran the last one is dropped, also when
                // this thread wakes for it only after the owner has caught up (a loaded machine).
                if (t.pending || t.takenNs > due)
                    continue;
                t.pending = true;
                boostOwner(now);
                posts.push_back(new DeliveryEvent(id, due, now));
            }
            lock.unlock();
            for (DeliveryEvent *e : posts)
                QCoreApplication::postEvent(q, e, Qt::HighEventPriority);
            posts.clear();
            runHere(runs);
            lock.lock();
        }
        restoreOwner();
    }

    // On the timing thread, without the lock: a callback may arm and cancel timers. One that was
    // cancelled by an earlier callback of the same batch does not run.
    struct Run {
        TimerId id;
        std::int64_t dueNs, wokeNs;
        std::shared_ptr<Callback> fn;
    };
    void runHere(std::vector<Run> &runs) {
        for (Run &r : runs) {
            std::function<void(const Delivery &)> watch;
            {
                std::lock_guard lock(mutex);
                if (stopping)
                    break;
                auto it = timers.find(r.id);
                if (it == timers.end() || it->second.fn != r.fn)
                    continue;
                watch = observer;
            }
            if (watch)
                watch(Delivery{r.id, r.dueNs, r.wokeNs, steadyNs()});
            (*r.fn)();
            std::lock_guard lock(mutex);
            auto it = timers.find(r.id);
            if (it != timers.end() && it->second.fired && it->second.fn == r.fn) {
                queue.erase({it->second.due, r.id});
                timers.erase(it);
            }
        }
        runs.clear();
    }

    void deliver(const DeliveryEvent &e) {
        std::shared_ptr<Callback> fn;
        {
            std::lock_guard lock(mutex);
            auto it = timers.find(e.id);
            if (it != timers.end()) {
                it->second.pending = false;
                it->second.takenNs = steadyNs();
                fn = it->second.fn;
                if (it->second.fired) {
                    queue.erase({it->second.due, e.id});
                    timers.erase(it);
                }
            }
        }
        if (fn) {
            std::function<void(const Delivery &)> watch;
            {
                std::lock_guard lock(mutex);
                watch = observer;
            }
            if (watch)
                watch(Delivery{e.id, e.dueNs, e.wokeNs, steadyNs()});
            (*fn)();
        }
        std::lock_guard lock(mutex);
        bool waiting = false;
        for (const auto &entry : timers)
            waiting = waiting || entry.second.pending;
        if (!waiting)
            restoreOwner();
    }

    TimerId arm(qint64 ms, bool repeat, Callback fn) {
        const std::int64_t delay = std::max<qint64>(ms, 0) * 1'000'000;
        std::lock_guard lock(mutex);
        const TimerId id = next++;
        const std::int64_t due = steadyNs() + delay;
        timers.emplace(id, Timer{due, repeat ? std::max<std::int64_t>(delay, 1'000'000) : 0,
                                 std::make_shared<Callback>(std::move(fn))});
        const bool first = queue.empty() || due < queue.begin()->first;
        queue.emplace(due, id);
        if (first)
            wake.notify_one();
        return id;
    }
};

PreciseClock::PreciseClock(QObject *parent) : PreciseClock(Options{}, parent) {}

PreciseClock::PreciseClock(Options options, QObject *parent)
    : QObject(parent), d(std::make_unique<Private>(this, options)) {
    processTimer();
    std::promise<void> ready;
    auto started = ready.get_future();
    d->thread = std::thread([this, &ready] { d->run(ready); });
    started.wait(); // the priority is known before the first timer is armed
}

PreciseClock::~PreciseClock() {
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->wake.notify_one();
    if (d->thread.joinable())
        d->thread.join();
#ifdef __linux__
    if (d->ownerChanged)
        setAttr(d->ownerTid, d->ownerAttr); // its nice value as it was
#endif
}

qint64 PreciseClock::wallMs() const { return QDateTime::currentMSecsSinceEpoch(); }
qint64 PreciseClock::monotonicMs() const { return processTimer().elapsed(); }

// Every timer here is precise: that is what this clock is for.
Clock::TimerId PreciseClock::singleShot(qint64 ms, Callback fn, Precision) {
    return d->arm(ms, false, std::move(fn));
}
Clock::TimerId PreciseClock::periodic(qint64 ms, Callback fn, Precision) {
    return d->arm(ms, true, std::move(fn));
}

void PreciseClock::cancel(TimerId id) {
    std::lock_guard lock(d->mutex);
    auto it = d->timers.find(id);
    if (it == d->timers.end())
        return;
    d->queue.erase({it->second.due, id});
    d->timers.erase(it);
}

bool PreciseClock::isActive(TimerId id) const {
    std::lock_guard lock(d->mutex);
    return d->timers.count(id) != 0;
}

PreciseClock::Priority PreciseClock::priority() const { return d->priority; }
PreciseClock::Callbacks PreciseClock::callbacks() const { return d->options.callbacks; }
QString PreciseClock::priorityText() const { return d->priorityText; }

void PreciseClock::setDeliveryObserver(std::function<void(const Delivery &)> observer) {
    std::lock_guard lock(d->mutex);
    d->observer = std::move(observer);
}

bool PreciseClock::event(QEvent *e) {
    if (e->type() != deliveryEventType)
        return QObject::event(e);
    d->deliver(*static_cast<DeliveryEvent *>(e));
    return true;
}

// ---------------------------------------------------------------------------------------------

ManualClock::ManualClock(qint64 startWallMs) : m_wallStart(startWallMs) {}

Clock::TimerId ManualClock::arm(qint64 ms, qint64 period, Callback fn) {
    const TimerId id = m_next++;
    const qint64 due = m_now + std::max<qint64>(ms, 0);
    m_timers.emplace(id, Timer{due, period, std::make_shared<Callback>(std::move(fn))});
    m_queue.emplace(std::make_pair(due, static_cast<TimerId>(m_seq++)), id);
    return id;
}

// Virtual time is exact for every timer; the precision only matters on real time.
Clock::TimerId ManualClock::singleShot(qint64 ms, Callback fn, Precision) {
    return arm(ms, 0, std::move(fn));
}

Clock::TimerId ManualClock::periodic(qint64 ms, Callback fn, Precision) {
    return arm(ms, std::max<qint64>(ms, 1), std::move(fn));
}

void ManualClock::cancel(TimerId id) {
    m_timers.erase(id);
} // queue entries of dead ids are skipped

bool ManualClock::isActive(TimerId id) const { return m_timers.count(id) != 0; }

void ManualClock::advance(qint64 ms) {
    const qint64 target = m_now + std::max<qint64>(ms, 0);
    while (!m_queue.empty()) {
        auto first = m_queue.begin();
        const qint64 due = first->first.first;
        if (due > target)
            break;
        const TimerId id = first->second;
        m_queue.erase(first);
        auto it = m_timers.find(id);
        if (it == m_timers.end() || it->second.due != due)
            continue; // cancelled
        m_now = due;
        auto fn = it->second.fn;
        if (it->second.period > 0) {
            it->second.due = due + it->second.period;
            m_queue.emplace(std::make_pair(it->second.due, static_cast<TimerId>(m_seq++)), id);
        } else {
            m_timers.erase(it);
        }
        (*fn)();
    }
    m_now = target;
}

} // namespace kumopad
