#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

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

// Parses text; nullopt when it is not valid JSON.
inline std::optional<Json> parseJson(const std::string &text) {
    Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded())
        return std::nullopt;
    return j;
}
inline std::optional<Json> parseJson(const QString &text) { return parseJson(text.toStdString()); }
inline std::optional<Json> parseJson(const QByteArray &text) {
    return parseJson(text.toStdString());
}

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
