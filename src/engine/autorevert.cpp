/*
 * Runs one-shot timers keyed by session and hotkey id, and drops them when their session ends.
 * arm() cancels an older timer of the same key, makes sure the session is watched, then starts the
 * new one. A timer that fires removes its entry before calling back. The session pointer in the
 * key serves only for comparison, and the callback holds weak references, so a pending revert
 * keeps no session alive.
 */
#include "engine/autorevert.h"

#include "base/logging.h"
#include "vts/vtsclient.h"

namespace kumopad {

AutoReverts::AutoReverts(Clock &clock) : m_clock(clock) {}

AutoReverts::~AutoReverts() { cancelAll(); }

void AutoReverts::arm(const std::shared_ptr<VtsClient> &session, const QString &hotkeyId,
                      double seconds, std::function<void()> fire) {
    // Written as a negated comparison so that NaN is refused too.
    if (!session || session->destroyed() || !(seconds > 0))
        return;
    const Key key{session.get(), hotkeyId};
    if (auto it = m_pending.find(key); it != m_pending.end())
        m_clock.cancel(*it);
    watch(session.get());
    // The id of this very timer is only known after arming; the callback checks it so that a
    // replaced entry is never removed by its predecessor.
    auto timerId = std::make_shared<Clock::TimerId>(0);
    std::weak_ptr<bool> alive = m_alive;
    std::weak_ptr<VtsClient> weakSession = session;
    *timerId = m_clock.singleShot(secondsToTimerMs(seconds),
                                  [this, alive, weakSession, key, timerId, fire] {
                                      // Checked before the first use of a member, because this may
                                      // dangle by then.
                                      if (alive.expired())
                                          return;
                                      auto it = m_pending.find(key);
                                      if (it == m_pending.end() || *it != *timerId)
                                          return;
                                      // Erasing first lets the callback arm the same hotkey again
                                      // without losing the new entry.
                                      m_pending.erase(it);
                                      if (weakSession.expired())
                                          return;
                                      // Keeps an exception from escaping into the code that runs
                                      // the timer.
                                      try {
                                          if (fire)
                                              fire();
                                      } catch (...) {
                                          qCWarning(lcEngine) << "auto-revert callback failed";
                                      }
                                  });
    m_pending.insert(key, *timerId);
}

void AutoReverts::cancelAll() {
    for (auto id : std::as_const(m_pending))
        m_clock.cancel(id);
    m_pending.clear();
    // The connected lambdas hold a raw this, so they must not outlive the table.
    for (const auto &w : std::as_const(m_watched)) {
        QObject::disconnect(w.ended);
        QObject::disconnect(w.gone);
    }
    m_watched.clear();
}

std::size_t AutoReverts::pendingCount(const VtsClient *session) const {
    std::size_t n = 0;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
        n += it.key().first == session ? 1 : 0;
    return n;
}

void AutoReverts::watch(VtsClient *session) {
    // One pair of connections serves a session however many hotkeys are armed on it.
    if (m_watched.contains(session))
        return;
    Watch w;
    w.ended = QObject::connect(session, &VtsClient::ended, session,
                               [this, session] { cancelSession(session); });
    // QObject emits destroyed when the VtsClient part is already gone, so cancelSession may
    // compare this pointer but not dereference it.
    w.gone = QObject::connect(session, &QObject::destroyed, session,
                              [this, session] { cancelSession(session); });
    m_watched.insert(session, w);
}

void AutoReverts::cancelSession(const VtsClient *session) {
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it.key().first == session) {
            m_clock.cancel(*it);
            // erase returns the next entry, so the iterator advances only in the other branch.
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    if (auto it = m_watched.find(session); it != m_watched.end()) {
        QObject::disconnect(it->ended);
        QObject::disconnect(it->gone);
        // Forgetting the pointer matters: a later session at the same address must be watched
        // anew.
        m_watched.erase(it);
    }
}

} // namespace kumopad
