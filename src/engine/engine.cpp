#include "engine/engine.h"

#include "engine/colourreset.h"

#include "state/services.h"
#include "vts/vtsclient.h"

namespace kumopad {

namespace {

// Colour hotkeys stay lit in VTube Studio until triggered again, so reset all switches off the
// ones the deck shows on.
bool isColourHotkey(const HotkeyEntry &h) {
    return h.type == QLatin1String("ArtMeshColorPreset") ||
           h.type == QLatin1String("ScreenColorOverlay");
}

} // namespace

Engine::Engine(Services &services)
    : m_store(services.store()), m_services(services), m_hotkeys(services),
      m_schedules(services, m_hotkeys), m_motion(services), m_scanner(services, m_motion) {
    std::weak_ptr<bool> alive = m_alive;
    // Loading another model stops the perma loop; other runs play on.
    m_services.instances().setPermaLoopStopper([this, alive] {
        if (!alive.expired())
            m_schedules.stopPermaLoop();
    });
    // A restart rebuilds the state from the store: nothing of the old runs may act on it.
    m_store.addRestartHook([this, alive] {
        if (!alive.expired())
            stopRuns();
    });
}

void Engine::stopRuns() {
    m_schedules.stopAll();
    m_scanner.setScanning(false); // bumps the scan token and stops the idle motion
}

void Engine::resetAllExpressions() {
    // Everything that runs stops before the first request leaves, so no later step, scan
    // check or motion tick acts after the reset began.
    stopRuns();
    m_store.setState([](State &s) {
        s.runningSchedules.clear();
        s.scanning = false;
    });

    const State &state = m_store.state();
    const QList<std::shared_ptr<VtsClient>> sessions = m_services.instances().connectedSessions();
    const QStringList resetColorIds = state.resetColorIds;
    QStringList colourOn;
    for (const auto &h : state.hotkeys)
        if (h.enabled && isColourHotkey(h))
            colourOn << h.id;

    // Issued, not awaited: each request settles on its own and failures are ignored. The
    // follow-ups of the expression and hotkey lists leave whenever those answers arrive.
    for (const auto &session : sessions) {
        for (const auto &id : colourOn)
            session->triggerHotkey(id);
        session->deactivateAllExpressions();
        session->resetColorTint();
        resetArtMeshColors(session);
        for (const auto &id : resetColorIds)
            session->triggerHotkey(id);
        session->resetPostProcessing();
        session->unloadAllItems();
    }

    m_store.setState([](State &s) {
        for (auto &h : s.hotkeys)
            h.enabled = false;
        for (auto &c : s.combos)
            c.active = false;
    });
    m_services.profiles().saveCurrentProfile();
}

} // namespace kumopad
