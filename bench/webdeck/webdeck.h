#pragma once

// The web-view deck the window benchmark compares with: one plain HTML page of the same deck (the
// simulator's model: every hotkey a tile with its icon, name and key text, grouped by category
// under a tab strip, beside the live card and the instances card), laid out for the same
// 1440 x 880 window, with the same to-and-fro scroll of a name too long for its tile under the
// pointer (a CSS animation). The page notes its first paint and the frame after its tiles are in
// the document on the console, as "kumopad-webdeck first-paint <ms>" and "... deck <ms>" (wall
// clock, ms since the epoch), which Chromium prints on its standard error with --enable-logging.

#include "base/json.h"

#include <QString>

namespace kumopad::bench {

// The page for `model` (a simulator model: modelName and hotkeys with name and hotkeyID).
QString webDeckPage(const Json &model);

} // namespace kumopad::bench
