#include "fakehost.h"

#include "host/commandtable.h"

namespace kumopad::testing {

QCoro::Task<Result<Json>> FakeHost::invoke(QString command, Json args) {
    if (std::optional<QString> error = commandCallError(command, args)) {
        m_calls.append({command, args, true});
        co_return Result<Json>::failure(*error);
    }
    m_calls.append({command, args, false});
    if (auto it = m_handlers.find(command); it != m_handlers.end()) {
        Handler handler = it->second;
        co_return handler(args);
    }
    co_return defaultAnswer(command, args);
}

Result<Json> FakeHost::defaultAnswer(const QString &command, const Json &args) {
    if (command == QLatin1String("read_vts_model"))
        return Result<Json>::success(
            Json{{"found", false}, {"model_path", ""}, {"json", ""}, {"icon_data_url", ""}});
    if (command == QLatin1String("read_text_file")) {
        auto it = files.find(toQt(args["path"].get<std::string>()));
        if (it == files.end())
            return Result<Json>::failure(QStringLiteral("No such file or directory"));
        return Result<Json>::success(Json(toStd(it->second)));
    }
    if (command == QLatin1String("write_text_file"))
        files[toQt(args["path"].get<std::string>())] = toQt(args["contents"].get<std::string>());
    return Result<Json>::success(nullptr);
}

int FakeHost::listen(const QString &event, EventHandler handler) {
    const int id = m_nextId++;
    m_listeners.emplace(id, Listener{event, std::move(handler)});
    return id;
}

void FakeHost::unlisten(int id) { m_listeners.erase(id); }

void FakeHost::emitEvent(const QString &event, const Json &payload) {
    const auto listeners = m_listeners;
    for (const auto &[id, listener] : listeners) {
        if (listener.event == event && m_listeners.count(id))
            listener.handler(payload);
    }
}

void FakeHost::setHandler(const QString &command, Handler handler) {
    m_handlers[command] = std::move(handler);
}

QList<FakeHost::Call> FakeHost::callsOf(const QString &command) const {
    QList<Call> out;
    for (const Call &c : m_calls) {
        if (c.command == command)
            out << c;
    }
    return out;
}

int FakeHost::listenerCount(const QString &event) const {
    int n = 0;
    for (const auto &[id, listener] : m_listeners)
        n += listener.event == event ? 1 : 0;
    return n;
}

} // namespace kumopad::testing
