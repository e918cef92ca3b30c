#pragma once

#include "engine/fireoutcome.h"

namespace kumopad {

// What the clicked item shows for the outcome of its click. A refusal never shows a message:
// the item shakes (460 ms), and an unmet condition also flashes the conditions badge.
struct FireFeedback {
    bool shake = false;
    bool flashConditions = false;
};

// The one mapping from a click's outcome to what the view shows. A fire that reached an
// instance shows nothing; every other outcome shakes (an id without an item shakes nothing).
FireFeedback feedbackFor(FireOutcome outcome);

} // namespace kumopad
