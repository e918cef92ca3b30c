#pragma once

#include "engine/autorevert.h"
#include "state/records.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace kumopad {

class AppStore;
class VtsClient;
struct State;

// Whether one condition holds on a state (a missing hotkey or combo always holds).
bool conditionHolds(const State &state, const Condition &condition);
// Whether every condition of the hotkey holds (an empty list always does).
bool conditionsMet(const State &state, const HotkeyEntry &hotkey);
// Hotkeys that are on plus combos that are on.
int activeButtonsCount(const State &state);

// Firing hotkeys with their rules, the condition sweep, and switching combos.
class HotkeyEngine {
public:
    explicit HotkeyEngine(AppStore &store);

    // true: at least one connected instance accepted; false: nothing delivered; nullopt: refused
    // (unknown id, locked, cooling down, conditions not met).
    QCoro::Task<std::optional<bool>> triggerHotkey(QString hotkeyId);
    // Switches off hotkeys that are on although their conditions no longer hold (at most 6 passes).
    void sweepConditions();
    // Switches a combo on or off on every connected instance; completes when its requests settled.
    QCoro::Task<> toggleCombo(QString comboId);

    // Auto-reverts armed and not yet fired, over every session.
    std::size_t pendingRevertCount() const { return m_reverts.pendingCount(); }

private:
    // Arms one session's auto-revert: trigger that instance again, show the hotkey off, sweep,
    // save.
    void armRevert(const std::shared_ptr<VtsClient> &session, const QString &hotkeyId,
                   double seconds);

    AppStore &m_store;
    AutoReverts m_reverts;
    // Timers and replies that arrive after the engine is gone find this expired and do nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace kumopad
