#pragma once

#include "base/json.h"

#include <QString>

namespace kumopad {

// The global settings, each declared once:
//   X(member, Bit, Type, default, nullable)
// `member` is also the key of the stored top-level record; `Bit` names the state field bit;
// a `nullable` setting may be stored as null and then falls back to its default.
// From this list come ControllerConfig's members and their reading and writing, the state's
// members and change bits, the setters of the settings service and the properties QML reads.
// Append new settings at the end of the list: the state's change bits follow its order.
#define KUMOPAD_SETTINGS(X)                                                                        \
    X(theme, Theme, QString, QStringLiteral("light"), false)                                       \
    X(accent, Accent, QString, QStringLiteral("#c4b5ff"), false)                                   \
    X(language, Language, QString, QStringLiteral("中文"), false)                                  \
    X(showBindings, ShowBindings, bool, true, false)                                               \
    X(pinnedTop, PinnedTop, bool, true, true)                                                      \
    X(hotkeyView, HotkeyView, QString, QStringLiteral("grid"), true)                               \
    X(comboView, ComboView, QString, QStringLiteral("list"), true)

namespace setting {

// How a setting's value is written to and read from its stored member.
inline Json toJson(const QString &v) { return Json(toStd(v)); }
inline Json toJson(bool v) { return Json(v); }

inline QString fromJson(const Json &record, const char *key, const QString &fallback) {
    const auto s = stringMember(record, key);
    return s ? toQt(*s) : fallback;
}
inline bool fromJson(const Json &record, const char *key, bool fallback) {
    return boolMember(record, key, fallback);
}

// Whether a stored value has the setting's type (null counts where the setting allows it).
inline bool fits(const Json &v, const QString &, bool nullable) {
    return v.is_string() || (nullable && v.is_null());
}
inline bool fits(const Json &v, bool, bool nullable) {
    return v.is_boolean() || (nullable && v.is_null());
}

} // namespace setting

} // namespace kumopad
