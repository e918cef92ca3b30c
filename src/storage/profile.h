#pragma once

#include "base/json.h"
#include "base/vtshotkey.h"
#include "storage/records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kumopad {

// The deck of a model: each reported hotkey, in the order VTube Studio reports them, merged
// with its stored settings (`hotkeyMeta` is a profile's "hotkey_meta" object). Missing settings
// read as off/0/empty; `pinned` is whether the id is in `pinned`. The stored `cat` stands when
// the user chose it or the model file's folders gave it; one that came from the name is worked
// out again from the name's bracket prefix. A stored `cat` without its source (older profiles)
// counts as the user's choice, unless it is just the name's own prefix.
QList<HotkeyEntry> mergeHotkeys(const QList<VtsHotkey> &hotkeys, const Json &hotkeyMeta,
                                const QStringList &pinned);

// Makes every category a hotkey is filed under one of `categories`, so no hotkey sits under a
// category without a tab: a missing one that the user chose or the model file's folders gave is
// added after the others (in the order of the hotkeys, with the colour `known` gives its id);
// one that only the name's prefix gave is taken off the hotkey.
void settleCategories(QList<Category> &categories, QList<HotkeyEntry> &hotkeys,
                      const QList<Category> &known = {});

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
