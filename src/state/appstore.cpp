/*
 * Holds the application state and reports its changes. An edit is made on a copy and compared with
 * the current state; only a real difference is stored, passed to the subscribers and then
 * signalled.
 */
#include "state/appstore.h"

namespace kumopad {

struct AppStore::SubscriberEntry {
    Subscriber fn;
};

AppStore::AppStore(QObject *parent) : QObject(parent) {}

AppStore::~AppStore() = default;

void AppStore::restart() {
    // Hooks run before the rebuild, and the signal comes last.
    for (const auto &hook : m_restartHooks)
        hook();
    if (m_rebuild)
        m_rebuild();
    Q_EMIT restarted();
}

Fields AppStore::setState(const std::function<void(State &)> &change) {
    State next = m_state;
    change(next);
    const Fields changed = diffFields(m_state, next);
    if (!changed)
        return changed;
    State before = std::move(m_state);
    m_state = std::move(next);
    // Copy the list: a subscriber may subscribe or unsubscribe while being notified.
    const auto subscribers = m_subscribers;
    for (const auto &weak : subscribers)
        if (auto entry = weak.lock())
            entry->fn(m_state, before, changed);
    m_subscribers.removeIf([](const std::weak_ptr<SubscriberEntry> &w) { return w.expired(); });
    Q_EMIT stateChanged(changed);
    return changed;
}

std::shared_ptr<void> AppStore::subscribe(Subscriber subscriber) {
    auto entry = std::make_shared<SubscriberEntry>(SubscriberEntry{std::move(subscriber)});
    m_subscribers.push_back(entry);
    // The store keeps only a weak pointer, so dropping this handle unsubscribes.
    return entry;
}

} // namespace kumopad
