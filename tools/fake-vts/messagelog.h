#pragma once

#include "base/json.h"

#include <QFile>
#include <QString>

namespace fakevts {

// One JSON object per line: {"ts": <ms>, "mono": <ms>, "dir": "in"|"out"|"event", "session": <n>,
// ...}. "ts" is the wall-clock time in whole milliseconds since the Unix epoch; "mono" the time on
// the machine's steady clock (CLOCK_MONOTONIC on Linux, so comparable with other processes on the
// same machine) in milliseconds to the microsecond, taken when the message reached the log: for a
// received message, as soon as the socket handed it over.
// Received and sent messages are kept whole except for token values, which are masked, so a
// log can be shared without handing out a working plugin token.
class MessageLog {
public:
    // An empty path logs to stderr. Existing files are appended to.
    bool open(const QString &path, QString *error);

    void received(int session, const QString &text);
    void sent(int session, const kumopad::Json &message);
    void event(int session, const QString &what, kumopad::Json detail = kumopad::Json::object());

    // The message with every "authenticationToken" string replaced by kMasked.
    static kumopad::Json masked(kumopad::Json message);
    // The same for text that did not parse as JSON.
    static QString maskedText(QString text);
    static constexpr const char *kMasked = "***";

private:
    static double monotonicMs();
    void write(double mono, kumopad::Json line);
    QFile m_file;
};

} // namespace fakevts
