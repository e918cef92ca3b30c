#pragma once

#include "base/clock.h"

#include <QList>
#include <QString>

#include <cstddef>

namespace kumopad {

// The hotkey triggers a session sent itself, so that VTube Studio's event of their execution is
// told apart from executions by a key press or another plugin. A trigger is noted when it is
// sent, settled by its answer, and claimed by the first execution event of the same hotkey that
// says it came through the API, whichever of answer and event comes first. A refused trigger is
// never executed and is dropped with its answer; an answered one waits `graceMs` for its event
// (VTube Studio queues hotkeys and runs one every few frames), then is forgotten.
class OwnTriggers {
public:
    static constexpr qint64 graceMs = 5000;

    explicit OwnTriggers(Clock &clock) : m_clock(clock), m_expiry(&clock) {}

    // Returns the trigger's number, for answered().
    quint64 note(const QString &hotkeyId);
    void answered(quint64 seq, bool executed);
    // True when the execution event of `hotkeyId` belongs to a trigger of ours.
    bool claim(const QString &hotkeyId);
    // The connection went: nothing of it can be claimed any more.
    void clear();
    std::size_t size() const { return std::size_t(m_triggers.size()); }

private:
    struct Trigger {
        quint64 seq = 0;
        QString hotkeyId;
        bool answered = false; // answered successfully; waits for its event until `expires`
        bool seen = false;     // its event came before its answer
        qint64 expires = 0;
    };

    void armExpiry();

    Clock &m_clock;
    QList<Trigger> m_triggers;
    quint64 m_seq = 0;
    TimerHandle m_expiry;
};

} // namespace kumopad
