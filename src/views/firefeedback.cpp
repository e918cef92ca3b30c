/*
 * Turns a click's outcome into shake and flash flags, using a switch that has no default.
 */
#include "views/firefeedback.h"

namespace kumopad {

FireFeedback feedbackFor(FireOutcome outcome) {
    switch (outcome) {
    case FireOutcome::Fired:
        return {};
    case FireOutcome::Unknown:
    case FireOutcome::NotDelivered:
    case FireOutcome::Locked:
    case FireOutcome::Cooling:
        return {.shake = true};
    case FireOutcome::ConditionsUnmet:
        return {.shake = true, .flashConditions = true};
    }
    // Reached only by a value outside the listed enumerators.
    return {};
}

} // namespace kumopad
