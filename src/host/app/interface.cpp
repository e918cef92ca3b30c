/*
 * Builds the interface layer from the bottom up, each object receiving those made before it that
 * it depends on, and releases it in the opposite direction. Between the two, the process-wide
 * UiContext carries plain pointers to these objects, which the views use without owning them. The
 * constructor therefore fills the context before it opens any session, and the destructor empties
 * it before it frees anything.
 */
#include "host/app/interface.h"

#include "base/logging.h"
#include "base/vtssocket.h"
#include "engine/engine.h"
#include "resources/texts.h"
#include "state/runtime.h"
#include "state/services.h"
#include "storage/configstore.h"
#include "storage/kvstore.h"
#include "storage/saveretry.h"
#include "views/storeobject.h"
#include "views/uicontext.h"
#include "vts/discovery.h"

namespace kumopad {

Interface::Interface(KvStore &kv, Clock &clock, Host &host, WindowOps *window, QObject *parent)
    : QObject(parent), m_config(std::make_unique<ConfigStore>(kv)),
      m_saves(std::make_unique<SaveRetry>(kv, clock)), m_runtime(std::make_unique<Runtime>()) {
    // The QML Texts singleton reads the process's translator, so the services drive that one.
    m_services = std::make_unique<Services>(ServiceDeps{*m_config, clock, webSocketFactory(), host,
                                                        Translator::instance(), *m_runtime});
    m_engine = std::make_unique<Engine>(*m_services);
    m_storeObject = std::make_unique<StoreObject>(*m_services, *m_engine);

    // VTube Studio's announcements on UDP; KUMOPAD_DISCOVERY_PORT picks another port or "off".
    const QString portText = qEnvironmentVariable("KUMOPAD_DISCOVERY_PORT");
    const DiscoveryPortSetting discovery = discoveryPortSetting(portText);
    if (!discovery.valid)
        qCWarning(lcHost).noquote() << "KUMOPAD_DISCOVERY_PORT" << portText
                                    << "is not a port or \"off\"; listening on" << kDiscoveryPort;
    // With no port, no listener is made: m_discovery stays null and the services are never handed
    // one.
    if (discovery.port) {
        m_discovery = std::make_unique<DiscoveryListener>(clock, *discovery.port);
        m_discovery->start();
        m_services->instances().setDiscovery(m_discovery.get());
    }

    UiContext &ui = UiContext::current();
    ui.services = m_services.get();
    ui.store = &m_services->store();
    ui.engine = m_engine.get();
    ui.host = &host;
    ui.window = window;
    ui.storeObject = m_storeObject.get();
    ui.saves = m_saves.get();
    // Comes last, so that whatever the sessions set off finds the context filled and discovery
    // attached.
    m_services->openSessions();
}

Interface::~Interface() {
    UiContext::current() = UiContext{};
    // Views first, then the engine's runs, then the services and their sessions.
    m_storeObject.reset();
    m_engine.reset();
    m_services.reset();
    // The services were handed this raw pointer, so the listener outlives them. m_config, m_saves
    // and m_runtime go later still, as members, once this body has ended.
    m_discovery.reset();
}

AppStore &Interface::store() const { return m_services->store(); }

} // namespace kumopad
