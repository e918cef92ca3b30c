#pragma once

#include "base/clock.h"

#include <QObject>

namespace kumopad {

class KvStore;

// Keeps a store that cannot take writes trying again: while it works from memory, every
// retryMs the file is tried, and once it takes the changes writableChanged() tells the views
// that the notice can go.
class SaveRetry final : public QObject {
    Q_OBJECT
public:
    // Nobody waits on these: a full disk or a read-only folder is not cleared in seconds.
    static constexpr qint64 retryMs = 30'000;

    SaveRetry(KvStore &kv, Clock &clock, QObject *parent = nullptr);

    bool writable() const;

Q_SIGNALS:
    void writableChanged(bool writable);

private:
    void retry();

    KvStore &m_kv;
    TimerHandle m_timer;
};

} // namespace kumopad
