#include "host/app/desktophost.h"

namespace kumopad {

QCoro::Task<Result<Json>> DesktopHost::invoke(QString command, Json args) {
    return m_commands.invoke(std::move(command), std::move(args));
}

int DesktopHost::listen(const QString &event, EventHandler handler) {
    const int id = m_nextId++;
    m_listeners.emplace(id, Listener{event, std::move(handler)});
    return id;
}

void DesktopHost::unlisten(int id) { m_listeners.erase(id); }

void DesktopHost::emitEvent(const QString &event, const Json &payload) {
    // A copy, so a handler may subscribe or unsubscribe while the event is delivered; one that
    // was removed before its turn is skipped.
    const auto listeners = m_listeners;
    for (const auto &[id, listener] : listeners) {
        if (listener.event == event && m_listeners.count(id))
            listener.handler(payload);
    }
}

} // namespace kumopad
