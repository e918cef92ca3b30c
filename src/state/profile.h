#pragma once

#include "base/json.h"
#include "base/vtshotkey.h"
#include "state/records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kumopad {

// The deck of a model: each reported hotkey, in the order VTube Studio reports them, merged
// with its stored settings (`hotkeyMeta` is a profile's "hotkey_meta" object). Missing settings
// read as off/0/empty; `cat` falls back to the name's bracket prefix; `pinned` is whether the id
// is in `pinned`.
QList<HotkeyEntry> mergeHotkeys(const QList<VtsHotkey> &hotkeys, const Json &hotkeyMeta,
                                const QStringList &pinned);

// The binding text of a reported key combination: "—" when there is none, else each key's
// keyString (its keyID where the keyString is empty) joined by " + ".
QString hotkeyKeyText(const Json &keyCombination);

// The category a hotkey name announces with a leading bracket pair, "【Face】smile" or
// "[Outfit]x" (either bracket style, mixed pairs too), trimmed; none for any other name.
std::optional<QString> bracketPrefix(const QString &name);

// One category per distinct bracket prefix, in order of first appearance.
QList<Category> prefixCategories(const QList<VtsHotkey> &hotkeys);

// Rewrites the older step form, in which any step could carry its own delay, into the form the
// editors show: a step with a delay becomes a gap with that delay followed by the step with
// none. The total running time stays the same.
QList<ScheduleStep> normalizeSteps(const QList<ScheduleStep> &steps);

// A step's delay in seconds ("h" hours, "m" minutes, anything else seconds). A negative delay
// counts 0: it cannot move a step before the previous one.
double stepSeconds(const ScheduleStep &step);
double stepsTotalSeconds(const QList<ScheduleStep> &steps);

// Short duration text: "1h", "1.5h" from an hour up; "2m", "1.5m" from a minute up; below that
// the seconds in full ("45s", "2.5s").
QString formatDuration(double seconds);

} // namespace kumopad
