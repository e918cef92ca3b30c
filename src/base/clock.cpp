#include "base/clock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace kumopad {

void TimerHandle::singleShot(qint64 ms, Clock::Callback fn) {
    cancel();
    m_id = m_clock->singleShot(ms, std::move(fn));
}

void TimerHandle::periodic(qint64 ms, Clock::Callback fn) {
    cancel();
    m_id = m_clock->periodic(ms, std::move(fn));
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

Clock::TimerId SystemClock::singleShot(qint64 ms, Callback fn) {
    return start(ms, false, std::move(fn));
}
Clock::TimerId SystemClock::periodic(qint64 ms, Callback fn) {
    return start(ms, true, std::move(fn));
}

Clock::TimerId SystemClock::start(qint64 ms, bool repeat, Callback fn) {
    const TimerId id = m_next++;
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    // Motion ticks and scan checks need tens of milliseconds to be exact; coarse timers drift 5 %.
    timer->setTimerType(ms < 2000 ? Qt::PreciseTimer : Qt::CoarseTimer);
    m_timers.emplace(id, timer);
    const qint64 period = std::max<qint64>(ms, 0);
    auto shared = std::make_shared<Callback>(std::move(fn));
    // QTimer takes an int interval (about 24.8 days at most); longer waits (a 999-hour gap) are
    // armed in pieces against the monotonic deadline.
    auto deadline = std::make_shared<qint64>(monotonicMs() + period);
    auto arm = [this, timer, deadline] {
        const qint64 left = std::max<qint64>(*deadline - monotonicMs(), 0);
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

// ---------------------------------------------------------------------------------------------

ManualClock::ManualClock(qint64 startWallMs) : m_wallStart(startWallMs) {}

Clock::TimerId ManualClock::arm(qint64 ms, qint64 period, Callback fn) {
    const TimerId id = m_next++;
    const qint64 due = m_now + std::max<qint64>(ms, 0);
    m_timers.emplace(id, Timer{due, period, std::make_shared<Callback>(std::move(fn))});
    m_queue.emplace(std::make_pair(due, static_cast<TimerId>(m_seq++)), id);
    return id;
}

Clock::TimerId ManualClock::singleShot(qint64 ms, Callback fn) { return arm(ms, 0, std::move(fn)); }

Clock::TimerId ManualClock::periodic(qint64 ms, Callback fn) {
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
