#pragma once

namespace kumopad {

// How a click on a hotkey, combo or schedule ended. Everything but Fired is shown by the view
// that was clicked (see the views' feedback mapping); nothing else reports it.
enum class FireOutcome {
    Fired,           // sent, and at least one connected instance accepted it
    NotDelivered,    // sent nowhere (no connected instance), or every instance failed
    Locked,          // refused before anything was sent: the item is locked
    Cooling,         // refused: the hotkey's cooldown has not run out
    ConditionsUnmet, // refused: one of the hotkey's conditions does not hold
    Unknown,         // refused: no such item (or, for a schedule, nothing to play)
};

// Whether the outcome was a refusal (nothing sent, nothing changed).
constexpr bool isRefusal(FireOutcome outcome) {
    return outcome != FireOutcome::Fired && outcome != FireOutcome::NotDelivered;
}

} // namespace kumopad
