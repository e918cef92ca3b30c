#pragma once

#include "base/clock.h"
#include "base/host.h"
#include "base/sessionstatus.h"
#include "base/vtssocket.h"
#include "state/instanceservice.h"
#include "state/profileservice.h"
#include "state/runtime.h"
#include "state/settingsservice.h"
#include "state/state.h"
#include "state/uistate.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

namespace kumopad {

class ConfigStore;
class Translator;

// The single state container. It holds the state, notifies subscribers of each change and
// restarts the interface; the actions live in its named services (settings, instances,
// profiles, view state), which it creates from its dependencies and which change the state
// through it.
class AppStore : public QObject {
    Q_OBJECT
public:
    struct Deps {
        ConfigStore &config;
        Clock &clock;
        VtsSocketFactory socketFactory;
        Host &host;
        Translator &translator;
        Runtime &runtime;
    };
    using Subscriber = std::function<void(const State &now, const State &before, Fields changed)>;

    // Loads the stored configuration, applies its language and builds the state; the stored
    // instances are connected and the tray relabelled on the next turn of the event loop.
    explicit AppStore(Deps deps, QObject *parent = nullptr);
    ~AppStore() override;

    const State &state() const { return m_state; }
    // Applies `change` to a copy of the current state; notifies subscribers in order with the
    // new and the previous state when anything changed. Returns the changed fields.
    Fields setState(const std::function<void(State &)> &change);
    // The subscription lasts until the returned handle is destroyed.
    std::shared_ptr<void> subscribe(Subscriber subscriber);

    SettingsService &settings() { return m_settings; }
    InstanceService &instances() { return m_instances; }
    const InstanceService &instances() const { return m_instances; }
    ProfileService &profiles() { return m_profiles; }
    const ProfileService &profiles() const { return m_profiles; }
    UiState &ui() { return m_ui; }

    // The dependencies the services share, for the engine and the views built on the store.
    Clock &clock() const { return m_deps.clock; }
    Host &host() const { return m_deps.host; }
    Runtime &runtime() const { return m_deps.runtime; }
    ConfigStore &configStore() const { return m_deps.config; }
    Translator &translator() const { return m_deps.translator; }
    int generation() const { return m_generation; }

    // Restarts the interface after an import or after clearing a model's settings: every
    // session is closed, every run stops (restart hooks), the registries start afresh and the
    // state is built again from the stored configuration. Views keep their objects; they
    // follow the state and may reset their own view state on `restarted`.
    void restart();
    void addRestartHook(std::function<void()> hook) { m_restartHooks.push_back(std::move(hook)); }

Q_SIGNALS:
    void stateChanged(kumopad::Fields changed);
    void restarted();

private:
    void initialize();

    Deps m_deps;
    State m_state;
    struct SubscriberEntry;
    QList<std::weak_ptr<SubscriberEntry>> m_subscribers;
    QList<std::function<void()>> m_restartHooks;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    int m_generation = 0;

    SettingsService m_settings;
    ProfileService m_profiles;
    InstanceService m_instances;
    UiState m_ui;
};

} // namespace kumopad
