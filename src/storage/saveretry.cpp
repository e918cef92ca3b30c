/*
 * Starts the retry timer only if the store cannot take writes at construction, and cancels it for
 * good once a retry succeeds.
 */
#include "storage/saveretry.h"

#include "storage/kvstore.h"

namespace kumopad {

SaveRetry::SaveRetry(KvStore &kv, Clock &clock, QObject *parent)
    : QObject(parent), m_kv(kv), m_timer(&clock) {
    if (!m_kv.writable())
        m_timer.periodic(retryMs, [this] { retry(); });
}

bool SaveRetry::writable() const { return m_kv.writable(); }

void SaveRetry::retry() {
    if (!m_kv.retryWrites())
        return;
    m_timer.cancel();
    Q_EMIT writableChanged(true);
}

} // namespace kumopad
