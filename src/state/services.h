#pragma once

#include "base/clock.h"
#include "base/host.h"
#include "base/sessionstatus.h"
#include "base/vtssocket.h"
#include "state/appstore.h"
#include "state/instanceservice.h"
#include "state/profileservice.h"
#include "state/runtime.h"
#include "state/settingsservice.h"
#include "state/uistate.h"

#include <memory>

namespace kumopad {

class ConfigStore;
class Translator;

// What the services take from the process: storage, time, sockets, the desktop and the
// translator, and the run counters that survive a restart.
struct ServiceDeps {
    ConfigStore &config;
    Clock &clock;
    VtsSocketFactory socketFactory;
    Host &host;
    Translator &translator;
    Runtime &runtime;
};

// The state container and the services that act on it, built and wired together in one place:
// the application's Interface, the test harnesses and the benchmarks all build this. Each
// service is handed what it needs; the container knows none of them.
//
// Creating it loads the stored configuration, applies its language and builds the state; the
// stored instances connect and the tray is relabelled on the next turn of the event loop. A
// restart of the container (AppStore::restart) closes every session and does the same again.
class Services {
public:
    explicit Services(ServiceDeps deps);
    ~Services();
    Services(const Services &) = delete;
    Services &operator=(const Services &) = delete;

    AppStore &store() { return m_store; }
    const AppStore &store() const { return m_store; }
    SettingsService &settings() { return m_settings; }
    InstanceService &instances() { return m_instances; }
    const InstanceService &instances() const { return m_instances; }
    ProfileService &profiles() { return m_profiles; }
    const ProfileService &profiles() const { return m_profiles; }
    UiState &ui() { return m_ui; }

    // The dependencies the services share, for the engine and the views built on them.
    Clock &clock() const { return m_deps.clock; }
    Host &host() const { return m_deps.host; }
    Runtime &runtime() const { return m_deps.runtime; }
    ConfigStore &configStore() const { return m_deps.config; }
    Translator &translator() const { return m_deps.translator; }
    // Which load of the state this is; every load (the first and each restart) takes the next
    // number of the process-wide Runtime::storeGeneration.
    int generation() const { return m_generation; }

    // Opens the stored instances' sessions now rather than at the next turn of the event loop.
    // The program calls it before it loads its interface: the sockets open and upgrade on their
    // own thread meanwhile, and the handshake's answers wait in the event queue.
    void openSessions() { m_instances.connectAll(); }

private:
    void load();
    void reload();

    ServiceDeps m_deps;
    AppStore m_store;
    SettingsService m_settings;
    ProfileService m_profiles;
    InstanceService m_instances;
    UiState m_ui;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    int m_generation = 0;
};

} // namespace kumopad
