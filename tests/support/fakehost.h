#pragma once

#include "base/host.h"

#include <QList>
#include <QString>

#include <functional>
#include <map>

namespace kumopad::testing {

// A Host for tests of the interface layer. Calls are checked exactly like the desktop host does
// (same signature table, same error texts) and recorded. Unless a test sets its own handler,
// each command answers as an idle desktop would: read_vts_model finds nothing, update_tray and
// hide_to_tray answer null, and the two file commands work on the in-memory `files` map.
// Answers are ready at once (the task completes inside invoke()).
class FakeHost final : public Host {
public:
    struct Call {
        QString command;
        Json args;
        bool refused = false; // failed the argument check; no handler ran
    };
    using Handler = std::function<Result<Json>(const Json &args)>;

    QCoro::Task<Result<Json>> invoke(QString command, Json args) override;
    int listen(const QString &event, EventHandler handler) override;
    void unlisten(int id) override;

    // Delivers a host event (e.g. "vts-expand-full") to its listeners in subscription order.
    void emitEvent(const QString &event, const Json &payload = nullptr);

    void setHandler(const QString &command, Handler handler);
    const QList<Call> &calls() const { return m_calls; }
    QList<Call> callsOf(const QString &command) const;
    int listenerCount(const QString &event) const;
    void clearCalls() { m_calls.clear(); }

    std::map<QString, QString> files; // path -> text, for read_text_file / write_text_file

private:
    Result<Json> defaultAnswer(const QString &command, const Json &args);

    QList<Call> m_calls;
    std::map<QString, Handler> m_handlers;
    struct Listener {
        QString event;
        EventHandler handler;
    };
    std::map<int, Listener> m_listeners;
    int m_nextId = 1;
};

} // namespace kumopad::testing
