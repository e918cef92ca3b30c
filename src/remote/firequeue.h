#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <memory>

namespace kumopad::remote {

// The bounds of a FireQueue: hotkey requests in flight at once, fires waiting at most.
struct FireLimits {
    int inFlight = 16;
    int waiting = 32;
};

// Where fires from outside wait their turn. VTube Studio queues at most 32 hotkey triggers per
// instance and refuses the rest; the window, its cycles and the scan send to the same queue, so
// outside fires may hold only part of it at once (`inFlight`, counted in hotkey requests per
// instance: a combo costs one per member). Fires of one item never overlap: the next reads
// the state the previous one left (its new on/off, its cooldown). Beyond `waiting` entries a
// fire is refused at once, so a flood neither grows memory nor fires long after it was asked.
class FireQueue {
public:
    using Limits = FireLimits;
    // A fire: runs when its turn comes; its completion frees the slots.
    using Job = std::function<QCoro::Task<>()>;

    explicit FireQueue(Limits limits = {});
    ~FireQueue();
    FireQueue(const FireQueue &) = delete;
    FireQueue &operator=(const FireQueue &) = delete;

    // Runs `job` now when slots are free and no fire of `key` runs, else queues it. False (and
    // the job never runs) when the waiting room is full.
    bool submit(const QString &key, int cost, Job job);

    int inFlightCost() const { return m_inFlightCost; }
    int waitingCount() const { return int(m_waiting.size()); }
    const Limits &limits() const { return m_limits; }

private:
    struct Entry {
        QString key;
        int cost = 1;
        Job job;
    };
    bool canStart(const Entry &entry) const;
    void start(Entry entry);
    void pump();
    QCoro::Task<> run(Entry entry);

    Limits m_limits;
    std::deque<Entry> m_waiting;
    QSet<QString> m_running;
    int m_inFlightCost = 0;
    // Jobs that finish after the queue is gone find this expired and touch nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace kumopad::remote
