#include "remote/firequeue.h"

#include <algorithm>

namespace kumopad::remote {

FireQueue::FireQueue(Limits limits) : m_limits(limits) {}

FireQueue::~FireQueue() = default;

bool FireQueue::submit(const QString &key, int cost, Job job) {
    // A fire bigger than every slot together still runs, alone.
    Entry entry{key, std::clamp(cost, 1, std::max(1, m_limits.inFlight)), std::move(job)};
    if (m_waiting.empty() && canStart(entry)) {
        start(std::move(entry));
        return true;
    }
    if (int(m_waiting.size()) >= m_limits.waiting)
        return false;
    m_waiting.push_back(std::move(entry));
    return true;
}

bool FireQueue::canStart(const Entry &entry) const {
    return !m_running.contains(entry.key) &&
           m_inFlightCost + entry.cost <= std::max(1, m_limits.inFlight);
}

void FireQueue::start(Entry entry) {
    m_running.insert(entry.key);
    m_inFlightCost += entry.cost;
    run(std::move(entry));
}

QCoro::Task<> FireQueue::run(Entry entry) {
    std::weak_ptr<bool> alive = m_alive;
    const Job job = std::move(entry.job);
    co_await job();
    if (alive.expired())
        co_return;
    m_running.remove(entry.key);
    m_inFlightCost -= entry.cost;
    pump();
}

void FireQueue::pump() {
    // In arrival order; an entry whose item still fires lets later ones of other items pass.
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (m_inFlightCost >= std::max(1, m_limits.inFlight))
            return;
        if (canStart(*it)) {
            Entry entry = std::move(*it);
            it = m_waiting.erase(it);
            start(std::move(entry));
            // start() may have completed synchronously and pumped already: begin again.
            it = m_waiting.begin();
        } else {
            ++it;
        }
    }
}

} // namespace kumopad::remote
