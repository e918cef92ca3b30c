#include "state/appstore.h"

#include "resources/texts.h"
#include "storage/configstore.h"

namespace kumopad {

struct AppStore::SubscriberEntry {
    Subscriber fn;
};

AppStore::AppStore(Deps deps, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)),
      m_settings(*this, m_deps.config, m_deps.translator, m_deps.host),
      m_profiles(*this, m_deps.config), m_instances({*this, m_profiles, m_deps.config, m_deps.clock,
                                                     m_deps.socketFactory, m_deps.host}),
      m_ui(*this) {
    initialize();
}

void AppStore::initialize() {
    m_generation = ++m_deps.runtime.storeGeneration;
    m_profiles.setDeckAwaitsListOf(std::nullopt);

    const ControllerConfig config = ControllerConfig::fromJson(m_deps.config.loadConfig());
    m_deps.translator.use(config.language);

    State initial;
    SettingsService::applyTo(config, initial);
    for (const auto &inst : config.instances) {
        InstanceState s;
        s.config = inst;
        initial.instances.push_back(s);
    }
    setState([&](State &s) { s = initial; });

    // Sessions start after the current start-up work, so the first frame is not held up.
    std::weak_ptr<bool> alive = m_alive;
    m_deps.clock.singleShot(0, [this, alive] {
        if (alive.expired())
            return;
        m_instances.connectAll();
        m_settings.syncTrayLabels();
    });
}

void AppStore::restart() {
    for (const auto &hook : m_restartHooks)
        hook();
    // Deferred steps of the old interface find their token gone.
    m_alive = std::make_shared<bool>(true);
    m_instances.closeAll();
    // Whatever the hooks left running ends here; the tokens and the generation keep counting,
    // so a run of the old interface never matches one of the new.
    m_deps.runtime.endRuns(m_deps.clock);
    initialize();
    Q_EMIT restarted();
}

AppStore::~AppStore() { m_alive.reset(); }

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
    return entry;
}

} // namespace kumopad
