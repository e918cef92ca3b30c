#include "state/services.h"

#include "resources/texts.h"
#include "state/runtime.h"
#include "storage/configstore.h"

namespace kumopad {

Services::Services(ServiceDeps deps)
    : m_deps(std::move(deps)), m_settings(m_store, m_deps.config, m_deps.translator, m_deps.host),
      m_profiles(m_store, m_deps.config),
      m_instances(
          {m_store, m_profiles, m_deps.config, m_deps.clock, m_deps.socketFactory, m_deps.host}),
      m_ui(m_store) {
    m_store.setRebuild([this] { reload(); });
    load();
}

Services::~Services() { m_alive.reset(); }

void Services::load() {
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
    m_store.setState([&](State &s) { s = initial; });

    // Sessions start after the current start-up work, so the first frame is not held up.
    std::weak_ptr<bool> alive = m_alive;
    m_deps.clock.singleShot(0, [this, alive] {
        if (alive.expired())
            return;
        m_instances.connectAll();
        m_settings.syncTrayLabels();
    });
}

void Services::reload() {
    // Deferred steps of the old interface find their token gone.
    m_alive = std::make_shared<bool>(true);
    m_instances.closeAll();
    // Whatever the restart hooks left running ends here; the tokens and the generation keep
    // counting, so a run of the old interface never matches one of the new.
    m_deps.runtime.endRuns(m_deps.clock);
    load();
}

} // namespace kumopad
