#pragma once

#include "engine/autorevert.h"
#include "engine/fireoutcome.h"
#include "storage/records.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace kumopad {

class AppStore;
class Services;
class VtsClient;
struct State;

// Whether one condition holds on a state (a missing hotkey or combo always holds).
bool conditionHolds(const State &state, const Condition &condition);
// Whether every condition of the hotkey holds (an empty list always does).
bool conditionsMet(const State &state, const HotkeyEntry &hotkey);
// Whether the hotkey's cooldown still runs at wall time `nowMs`.
bool isCooling(const HotkeyEntry &hotkey, qint64 nowMs);
// Hotkeys that are on plus combos that are on.
int activeButtonsCount(const State &state);

// The rules that refuse a hotkey before anything is sent, in the order they are checked:
// unknown id, locked, cooling (until `cooldownUntil`, compared with `nowMs`), then the
// conditions in list order. nullopt: nothing refuses it.
std::optional<FireOutcome> hotkeyRefusal(const State &state, const QString &hotkeyId, qint64 nowMs);
// Whether a combo refuses to switch (unknown id or locked).
std::optional<FireOutcome> comboRefusal(const State &state, const QString &comboId);

// Firing hotkeys with their rules, the condition sweep, and switching combos.
class HotkeyEngine {
public:
    explicit HotkeyEngine(Services &services);

    // Fired when at least one connected instance accepted, NotDelivered when none did, or the
    // refusal (see hotkeyRefusal; decided before anything is awaited).
    QCoro::Task<FireOutcome> triggerHotkey(QString hotkeyId);
    // The refusal triggerHotkey would answer now, without firing.
    std::optional<FireOutcome> refusal(const QString &hotkeyId) const;
    // Switches off hotkeys that are on although their conditions no longer hold (at most 6 passes).
    void sweepConditions();
    // Switches a combo on or off on every connected instance; completes when its requests
    // settled, with Fired (failures are not counted: the combo shows its new state regardless)
    // or the refusal (see comboRefusal; nothing sent).
    QCoro::Task<FireOutcome> toggleCombo(QString comboId);

    // Auto-reverts armed and not yet fired, over every session.
    std::size_t pendingRevertCount() const { return m_reverts.pendingCount(); }

private:
    // Arms one session's auto-revert: trigger that instance again, show the hotkey off, sweep,
    // save.
    void armRevert(const std::shared_ptr<VtsClient> &session, const QString &hotkeyId,
                   double seconds);

    AppStore &m_store;
    Services &m_services;
    AutoReverts m_reverts;
    // Timers and replies that arrive after the engine is gone find this expired and do nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace kumopad
