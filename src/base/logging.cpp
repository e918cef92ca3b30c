/*
 * Defines the logging categories and cuts the shared prefix off a category's name to get its area.
 */
#include "base/logging.h"

#include <cstring>

namespace kumopad {

Q_LOGGING_CATEGORY(lcVts, "kumopad.vts")
Q_LOGGING_CATEGORY(lcStore, "kumopad.store")
Q_LOGGING_CATEGORY(lcStorage, "kumopad.storage")
Q_LOGGING_CATEGORY(lcEngine, "kumopad.engine")
Q_LOGGING_CATEGORY(lcMotion, "kumopad.motion")
Q_LOGGING_CATEGORY(lcClock, "kumopad.clock")
Q_LOGGING_CATEGORY(lcHost, "kumopad.host")
Q_LOGGING_CATEGORY(lcWin, "kumopad.win")
Q_LOGGING_CATEGORY(lcViews, "kumopad.views")
// A debug line per frame is far too many to have by default.
Q_LOGGING_CATEGORY(lcFrames, "kumopad.frames", QtInfoMsg)

QLatin1String logArea(const char *category) {
    static constexpr char prefix[] = "kumopad.";
    // sizeof counts the terminating null too, so 9 - 1 = 8.
    constexpr std::size_t prefixLength = sizeof(prefix) - 1;
    if (!category || std::strncmp(category, prefix, prefixLength) != 0)
        return {};
    // Points into category without copying, so it is valid only as long as that string.
    return QLatin1String(category + prefixLength);
}

} // namespace kumopad
