#include "remote/firequeue.h"

#include <algorithm>

namespace kumopad::remote {

FireQueue::FireQueue(Limits limits) : m_limits(limits) {}

FireQueue::~FireQueue() = default;

bool FireQueue::submit(const QString &key, int cost, Job job) {
    // A fire bigger than every slot together still runs, alone.
    m_waiting.push_back({key, std::clamp(cost, 1, std::max(1, m_limits.inFlight)), std::move(job)});
    pump();
    // Still waiting, and beyond the room: it is the last one in, so it goes out again.
    if (int(m_waiting.size()) > m_limits.waiting) {
        m_waiting.pop_back();
        return false;
    }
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
    // Slots go in arrival order; an entry whose item still fires lets later ones of other
    // items pass, since it waits for that fire, not for slots.
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (m_running.contains(it->key)) {
            ++it;
            continue;
        }
        if (!canStart(*it))
            return;
        Entry entry = std::move(*it);
        m_waiting.erase(it);
        start(std::move(entry));
        // start() may have completed and pumped already: begin again.
        it = m_waiting.begin();
    }
}

} // namespace kumopad::remote
