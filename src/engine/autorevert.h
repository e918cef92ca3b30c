#pragma once

#include "base/clock.h"

#include <QHash>
#include <QMetaObject>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

namespace kumopad {

class VtsClient;

// The pending auto-reverts of switched-on hotkeys: at most one per session and hotkey id. A
// revert belongs to its session: it is dropped, unfired, when that session ends (disconnect())
// or goes away.
class AutoReverts {
public:
    explicit AutoReverts(Clock &clock);
    ~AutoReverts();
    AutoReverts(const AutoReverts &) = delete;
    AutoReverts &operator=(const AutoReverts &) = delete;

    // Arms `fire` to run after `seconds`, replacing a revert of the same hotkey on the same
    // session (whose callback then never runs). Zero or less arms nothing and keeps a pending
    // one; so does a session that has ended. The entry is gone before `fire` runs.
    void arm(const std::shared_ptr<VtsClient> &session, const QString &hotkeyId, double seconds,
             std::function<void()> fire);
    void cancelAll();

    std::size_t pendingCount() const { return std::size_t(m_pending.size()); }
    std::size_t pendingCount(const VtsClient *session) const;

private:
    using Key = QPair<const VtsClient *, QString>;
    struct Watch {
        QMetaObject::Connection ended;
        QMetaObject::Connection gone;
    };

    void cancelSession(const VtsClient *session);
    void watch(VtsClient *session);

    Clock &m_clock;
    QHash<Key, Clock::TimerId> m_pending;
    QHash<const VtsClient *, Watch> m_watched;
    // Timers that fire after this table is gone find this expired.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace kumopad
