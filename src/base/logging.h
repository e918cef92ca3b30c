#pragma once

#include <QLoggingCategory>

namespace kumopad {

// One logging category per area, each named "kumopad.<area>". The diagnostic log starts every
// line of these categories with its area, "[win] enter compact failed: ...", so messages carry
// no tag of their own. Rules like "kumopad.vts.debug=false" (QT_LOGGING_RULES) select areas.
Q_DECLARE_LOGGING_CATEGORY(lcVts)     // sessions with VTube Studio
Q_DECLARE_LOGGING_CATEGORY(lcStore)   // the state container
Q_DECLARE_LOGGING_CATEGORY(lcStorage) // the key-value store and its file
Q_DECLARE_LOGGING_CATEGORY(lcEngine)  // hotkeys, combos, schedules, the scan
Q_DECLARE_LOGGING_CATEGORY(lcMotion)  // idle motion
Q_DECLARE_LOGGING_CATEGORY(lcClock)   // timers
Q_DECLARE_LOGGING_CATEGORY(lcHost)    // start-up, tray, single instance, settings files
Q_DECLARE_LOGGING_CATEGORY(lcWin)     // operations on the main window
Q_DECLARE_LOGGING_CATEGORY(lcViews)   // view models
Q_DECLARE_LOGGING_CATEGORY(lcFrames)  // frames drawn; only the first one is logged unless asked

// The area of a category of ours ("win" for "kumopad.win"); empty for any other category.
QLatin1String logArea(const char *category);

} // namespace kumopad
