#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>

class QTimer;

namespace kumopad {
class PreciseClock;
}

namespace kumopad {

// How closely a real-time timer keeps its due time. Precise is for anything a user can notice
// (auto-reverts, cooldown ends, cycle steps, scan holds, the motion tick): it fires within a
// millisecond or so. Coarse may fire up to 5 % of its interval late and lets the system batch
// wake-ups; it is only for waits nobody can tell the length of (polls, reconnects, timeouts).
enum class TimerPrecision { Precise, Coarse };

// Every timer of the program goes through a Clock, so tests can run timing rules in virtual time.
class Clock {
public:
    using TimerId = std::uint64_t; // 0 is never a valid id
    using Callback = std::function<void()>;
    using Precision = TimerPrecision;

    virtual ~Clock() = default;

    virtual qint64 wallMs() const = 0;      // milliseconds since the Unix epoch
    virtual qint64 monotonicMs() const = 0; // never goes back

    // A single-shot timer fires once after `ms` (negative counts as 0); a periodic one every `ms`.
    // Precise unless told otherwise, whatever the interval.
    virtual TimerId singleShot(qint64 ms, Callback fn,
                               Precision precision = Precision::Precise) = 0;
    virtual TimerId periodic(qint64 ms, Callback fn, Precision precision = Precision::Precise) = 0;
    // Cancelling an unknown, fired or already cancelled timer does nothing. A timer may cancel
    // itself or others from inside its callback.
    virtual void cancel(TimerId id) = 0;
    virtual bool isActive(TimerId id) const = 0;

    // co_await clock.sleep(ms): resumes the coroutine on this clock's event turn after `ms`.
    struct SleepAwaiter {
        Clock &clock;
        qint64 ms;
        Precision precision;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) {
            clock.singleShot(
                ms, [h]() mutable { h.resume(); }, precision);
        }
        void await_resume() const noexcept {}
    };
    SleepAwaiter sleep(qint64 ms, Precision precision = Precision::Precise) {
        return SleepAwaiter{*this, ms, precision};
    }

    // The clock for timers whose period must hold while every core, or the UI thread, is busy
    // (the motion tick). A virtual-time clock is its own; real time hands out a clock timed on a
    // thread of its own whose callbacks run on that thread, not the caller's: what they touch
    // must be safe to touch from there.
    virtual Clock &preciseClock() { return *this; }
};

// A duration in seconds as a timer's milliseconds. Durations come from stored settings as they
// are: a negative one counts 0, and an absurd or infinite one stays far in the future (some thirty
// thousand years) instead of overflowing.
qint64 secondsToTimerMs(double seconds);

// Cancels its timer when it goes out of scope or is re-armed; one pending timer at a time.
class TimerHandle {
public:
    TimerHandle() = default;
    explicit TimerHandle(Clock *clock) : m_clock(clock) {}
    ~TimerHandle() { cancel(); }
    TimerHandle(const TimerHandle &) = delete;
    TimerHandle &operator=(const TimerHandle &) = delete;

    void setClock(Clock *clock) { m_clock = clock; }
    void singleShot(qint64 ms, Clock::Callback fn,
                    Clock::Precision precision = Clock::Precision::Precise);
    void periodic(qint64 ms, Clock::Callback fn,
                  Clock::Precision precision = Clock::Precision::Precise);
    void cancel();
    bool isActive() const { return m_id != 0 && m_clock && m_clock->isActive(m_id); }

private:
    Clock *m_clock = nullptr;
    Clock::TimerId m_id = 0;
};

// Real time on QTimer: Qt::PreciseTimer for precise timers of any length, Qt::CoarseTimer only
// for those armed as coarse.
class SystemClock final : public QObject, public Clock {
    Q_OBJECT
public:
    explicit SystemClock(QObject *parent = nullptr);
    ~SystemClock() override;

    qint64 wallMs() const override;
    qint64 monotonicMs() const override;
    TimerId singleShot(qint64 ms, Callback fn, Precision precision = Precision::Precise) override;
    TimerId periodic(qint64 ms, Callback fn, Precision precision = Precision::Precise) override;
    void cancel(TimerId id) override;
    bool isActive(TimerId id) const override;
    // A PreciseClock made on first use and kept until this clock goes, running its callbacks on
    // its timing thread (so they keep time while the UI thread is busy), at the best priority the
    // process may take. What it got is logged.
    Clock &preciseClock() override;

private:
    TimerId start(qint64 ms, bool repeat, Callback fn, Precision precision);
    std::unordered_map<TimerId, QTimer *> m_timers;
    TimerId m_next = 1;
    std::unique_ptr<PreciseClock> m_precise;
    bool m_preciseChosen = false;
};

// Real time for timers whose period must hold while every core is busy. The waiting happens on a
// timing thread of its own, on an absolute schedule (a late tick does not move the next ones), at
// the best scheduling the process may take. By default the callbacks still run on the thread that
// made the clock (its owner), so what they touch needs no lock; with `Callbacks::OnTimingThread`
// they run on the timing thread itself, so a busy owner cannot hold them up (cancel() then does not
// wait for a callback that is running: the callback must check for itself that it is still wanted).
// In owner mode: With realtime scheduling the owner thread
// is raised too, from the moment a timer falls due until its callback returns (and never longer
// than `boostLimitUs`), since the callback's own work (writing the frame) is what must be on time;
// processes started from a raised thread start at normal policy.
// A delivery that is still waiting when the next one falls due is not repeated: that slot is
// dropped and the schedule stays on its grid.
class PreciseClock final : public QObject, public Clock {
    Q_OBJECT
public:
    // What the timing got, best first.
    enum class Priority {
        Realtime,   // SCHED_FIFO or SCHED_RR (CAP_SYS_NICE, an RLIMIT_RTPRIO above 0, or RTKit)
        RaisedNice, // a lower nice value for the timing and owner threads (RLIMIT_NICE, or RTKit)
        Normal,     // what an unprivileged process has
    };
    enum class Callbacks { OnOwnerThread, OnTimingThread };
    struct Options {
        Priority best = Priority::Realtime; // the best that is tried
        qint64 boostLimitUs = 4000;
        Callbacks callbacks = Callbacks::OnOwnerThread;
        // When the process may not take a realtime policy or a lower nice value itself, the
        // timing thread asks RTKit for them (D-Bus, Linux); `realtimeKitBus` empty: the system bus.
        bool realtimeKit = true;
        QString realtimeKitBus;
    };
    // One delivery, in steady-clock nanoseconds: when it fell due, when the timing thread woke
    // for it and when the owner thread started its callback.
    struct Delivery {
        TimerId id;
        std::int64_t dueNs;
        std::int64_t wokeNs;
        std::int64_t runNs;
    };

    explicit PreciseClock(QObject *parent = nullptr);
    explicit PreciseClock(Options options, QObject *parent = nullptr);
    ~PreciseClock() override;

    qint64 wallMs() const override;
    qint64 monotonicMs() const override;
    TimerId singleShot(qint64 ms, Callback fn, Precision precision = Precision::Precise) override;
    TimerId periodic(qint64 ms, Callback fn, Precision precision = Precision::Precise) override;
    void cancel(TimerId id) override;
    bool isActive(TimerId id) const override;

    Priority priority() const;
    QString priorityText() const; // e.g. "SCHED_FIFO 10 (owner thread raised to 9 for each ...)"
    // Called right before each callback, on the thread that runs it (measurements).
    Callbacks callbacks() const;
    void setDeliveryObserver(std::function<void(const Delivery &)> observer);

protected:
    bool event(QEvent *e) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Virtual time for tests: nothing moves until advance() is called; due timers fire in time order,
// ties in the order they were armed, including timers armed while advancing.
class ManualClock final : public Clock {
public:
    explicit ManualClock(qint64 startWallMs = 1'700'000'000'000);

    qint64 wallMs() const override { return m_wallStart + m_now; }
    qint64 monotonicMs() const override { return m_now; }
    TimerId singleShot(qint64 ms, Callback fn, Precision precision = Precision::Precise) override;
    TimerId periodic(qint64 ms, Callback fn, Precision precision = Precision::Precise) override;
    void cancel(TimerId id) override;
    bool isActive(TimerId id) const override;

    // Moves time forward by `ms`, firing every timer that falls due on the way.
    void advance(qint64 ms);
    // Fires the timers due at the current time (for zero-delay timers).
    void runDue() { advance(0); }
    qint64 now() const { return m_now; }
    std::size_t pendingTimers() const { return m_timers.size(); }

private:
    struct Timer {
        qint64 due;
        qint64 period; // 0 for single-shot
        std::shared_ptr<Callback> fn;
    };
    TimerId arm(qint64 ms, qint64 period, Callback fn);

    qint64 m_wallStart;
    qint64 m_now = 0;
    TimerId m_next = 1;
    std::unordered_map<TimerId, Timer> m_timers;
    std::multimap<std::pair<qint64, TimerId>, TimerId> m_queue; // (due, arming seq) -> id
    std::uint64_t m_seq = 0;
};

} // namespace kumopad
