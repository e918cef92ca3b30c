/*
 * Writes the simulator's traffic as JSON lines. Each public logging call reads the steady clock
 * first, builds an object with the direction and the session, and passes both to write(), which
 * adds the time stamps and flushes. Received and sent messages pass through the masking functions
 * on the way; text that does not parse is logged under "raw" and not "message". open() has to
 * succeed first, since lines written before that are dropped.
 */
#include "messagelog.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

#include <chrono>
#include <cmath>
#include <cstdio>

using kumopad::Json;

namespace fakevts {

bool MessageLog::open(const QString &path, QString *error) {
    if (path.isEmpty())
        return m_file.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    m_file.setFileName(path);
    // Append to log files; devices and pipes (/dev/null, a FIFO) cannot seek to their end.
    const QFileInfo info(path);
    const auto mode = !info.exists() || info.isFile() ? QIODevice::WriteOnly | QIODevice::Append
                                                      : QIODevice::WriteOnly;
    if (!m_file.open(mode | QIODevice::Text)) {
        if (error)
            *error = m_file.errorString();
        return false;
    }
    return true;
}

// Works on its own copy and walks objects and arrays to any depth. Under the token key only a
// string is replaced; another kind of value is searched like any other member.
Json MessageLog::masked(Json message) {
    if (message.is_object()) {
        for (auto it = message.begin(); it != message.end(); ++it) {
            if (it.key() == "authenticationToken" && it.value().is_string())
                it.value() = kMasked;
            else
                it.value() = masked(std::move(it.value()));
        }
    } else if (message.is_array()) {
        for (auto &e : message)
            e = masked(std::move(e));
    }
    return message;
}

QString MessageLog::maskedText(QString text) {
    // Broken JSON can still carry a token; mask anything that looks like its value.
    static const QRegularExpression token(
        QStringLiteral(R"re(("authenticationToken"\s*:\s*)"(?:[^"\\]|\\.)*("|$))re"));
    return text.replace(token, QStringLiteral("\\1\"%1\"").arg(QLatin1String(kMasked)));
}

double MessageLog::monotonicMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void MessageLog::received(int session, const QString &text) {
    const double mono = monotonicMs(); // before the parse and the masking
    Json line = {{"dir", "in"}, {"session", session}};
    if (auto parsed = kumopad::parseJson(text))
        line["message"] = masked(std::move(*parsed));
    else
        line["raw"] = kumopad::toStd(maskedText(text));
    write(mono, std::move(line));
}

void MessageLog::sent(int session, const Json &message) {
    const double mono = monotonicMs();
    write(mono, {{"dir", "out"}, {"session", session}, {"message", masked(message)}});
}

void MessageLog::event(int session, const QString &what, Json detail) {
    const double mono = monotonicMs();
    write(mono, {{"dir", "event"},
                 {"session", session},
                 {"event", kumopad::toStd(what)},
                 {"detail", std::move(detail)}});
}

void MessageLog::write(double mono, Json line) {
    if (!m_file.isOpen())
        return;
    Json out = {{"ts", QDateTime::currentMSecsSinceEpoch()},
                {"mono", std::round(mono * 1000.0) / 1000.0}};
    for (auto it = line.begin(); it != line.end(); ++it)
        out[it.key()] = std::move(it.value());
    m_file.write(QByteArray::fromStdString(kumopad::dumpCompact(out) + "\n"));
    m_file.flush(); // tests read the log while the simulator runs
}

} // namespace fakevts
