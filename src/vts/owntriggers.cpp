/*
 * Holds the sent triggers in a list, each waiting for two things that may come in either order:
 * its answer, found by number, and its execution event, found by hotkey id. Whichever comes second
 * removes the entry. One shared timer drops answered entries whose event stayed away.
 */
#include "vts/owntriggers.h"

#include <algorithm>

namespace kumopad {

quint64 OwnTriggers::note(const QString &hotkeyId) {
    Trigger t;
    t.seq = ++m_seq;
    t.hotkeyId = hotkeyId;
    m_triggers.push_back(t);
    return t.seq;
}

void OwnTriggers::answered(quint64 seq, bool executed) {
    for (qsizetype i = 0; i < m_triggers.size(); ++i) {
        Trigger &t = m_triggers[i];
        if (t.seq != seq)
            continue;
        if (!executed || t.seen) {
            m_triggers.removeAt(i);
            return;
        }
        t.answered = true;
        t.expires = m_clock.monotonicMs() + graceMs;
        // A running timer is left alone, so an entry can outlive its grace: answered 3000 ms after
        // the timer started, it expires at 8000 but goes at the second tick, about 10000.
        if (!m_expiry.isActive())
            armExpiry();
        return;
    }
}

bool OwnTriggers::claim(const QString &hotkeyId) {
    for (qsizetype i = 0; i < m_triggers.size(); ++i) {
        Trigger &t = m_triggers[i];
        // Skipping seen entries lets two unanswered triggers of one hotkey each claim an event,
        // oldest first.
        if (t.seen || t.hotkeyId != hotkeyId)
            continue;
        if (t.answered)
            m_triggers.removeAt(i);
        else
            t.seen = true;
        return true;
    }
    return false;
}

void OwnTriggers::clear() {
    m_triggers.clear();
    m_expiry.cancel();
}

void OwnTriggers::armExpiry() {
    // Bookkeeping nobody sees: coarse. The handle cancels the timer when this object goes.
    m_expiry.singleShot(
        graceMs,
        [this] {
            const qint64 now = m_clock.monotonicMs();
            m_triggers.removeIf([now](const Trigger &t) { return t.answered && t.expires <= now; });
            if (std::any_of(m_triggers.cbegin(), m_triggers.cend(),
                            [](const Trigger &t) { return t.answered; }))
                armExpiry();
        },
        Clock::Precision::Coarse);
}

} // namespace kumopad
