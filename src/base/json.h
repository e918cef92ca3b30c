#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace kumopad {

// ordered_json everywhere JSON crosses a boundary: stored records and wire messages keep their
// member order and their unknown members.
using Json = nlohmann::ordered_json;

inline std::string toStd(const QString &s) { return s.toStdString(); }
inline QString toQt(const std::string &s) { return QString::fromStdString(s); }

// Compact text, as stored and sent. Invalid UTF-8 inside strings is replaced, never thrown.
inline std::string dumpCompact(const Json &j) {
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}
inline QString dumpQt(const Json &j) { return toQt(dumpCompact(j)); }

// Deepest nesting of arrays and objects that a parse accepts. Nothing this program reads or
// writes comes near it; the cap keeps text from outside from driving the recursive copy, compare
// and dump of the parsed value (and the stack with them) as deep as it likes.
inline constexpr int kMaxJsonDepth = 256;

// Parses text from outside (replies, files, the stored record); nullopt when it is not valid JSON
// or nests deeper than kMaxJsonDepth. A \u escape of a lone surrogate half, which the parser
// itself refuses, reads as U+FFFD instead of failing the whole text; valid pairs stay as they are.
std::optional<Json> parseJson(std::string_view text);
inline std::optional<Json> parseJson(const std::string &text) {
    return parseJson(std::string_view(text));
}
inline std::optional<Json> parseJson(const char *text) { return parseJson(std::string_view(text)); }
inline std::optional<Json> parseJson(const QString &text) { return parseJson(text.toStdString()); }
inline std::optional<Json> parseJson(const QByteArray &text) {
    return parseJson(std::string_view(text.constData(), size_t(text.size())));
}

// How deep arrays and objects nest in a value: 0 for a plain value, 1 for [] or [1], 2 for [[1]].
// Walks level by level, without recursion.
int nestingDepth(const Json &j);

// Typed lookups that tolerate a missing member or a member of the wrong type.
inline const Json *member(const Json &obj, const char *key) {
    if (!obj.is_object())
        return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}
inline std::optional<std::string> stringMember(const Json &obj, const char *key) {
    const Json *m = member(obj, key);
    if (m && m->is_string())
        return m->get<std::string>();
    return std::nullopt;
}
inline bool boolMember(const Json &obj, const char *key, bool fallback = false) {
    const Json *m = member(obj, key);
    return (m && m->is_boolean()) ? m->get<bool>() : fallback;
}
inline double numberMember(const Json &obj, const char *key, double fallback = 0) {
    const Json *m = member(obj, key);
    return (m && m->is_number()) ? m->get<double>() : fallback;
}

} // namespace kumopad
