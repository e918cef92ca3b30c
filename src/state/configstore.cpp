#include "state/configstore.h"

#include "state/kvstore.h"
#include "state/records.h"

namespace kumopad {

namespace {

QString key(const char *k) { return QString::fromLatin1(k); }

// Whether a stored top-level member has the type its field needs. The three view settings may
// be null (they fall back when the state container takes the record).
bool fitsField(const std::string &name, const Json &v) {
    if (name == "showBindings")
        return v.is_boolean();
    if (name == "pinnedTop")
        return v.is_boolean() || v.is_null();
    if (name == "hotkeyView" || name == "comboView")
        return v.is_string() || v.is_null();
    if (name == "instances")
        return v.is_array();
    if (name == "modelProfiles" || name == "scanConfig")
        return v.is_object();
    return v.is_string(); // theme, accent, language
}

Json overlayStored(const Json &stored) {
    Json out = ConfigStore::defaults();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (out.contains(it.key()) && !fitsField(it.key(), it.value()))
            continue;
        out[it.key()] = it.value();
    }
    return out;
}

} // namespace

ConfigStore::ConfigStore(KvStore &kv) : m_kv(kv) {}

Json ConfigStore::defaults() { return ControllerConfig{}.toJson(); }

Json ConfigStore::overlay(Json base, const Json &top) {
    if (!base.is_object())
        base = Json::object();
    if (top.is_object())
        for (auto it = top.begin(); it != top.end(); ++it)
            base[it.key()] = it.value();
    return base;
}

void ConfigStore::applyNullFallbacks(Json &config) {
    if (!config.is_object())
        return;
    const ControllerConfig d;
    auto fallback = [&](const char *name, Json value) {
        if (auto it = config.find(name); it != config.end() && it->is_null())
            *it = std::move(value);
    };
    fallback("pinnedTop", d.pinnedTop);
    fallback("hotkeyView", toStd(d.hotkeyView));
    fallback("comboView", toStd(d.comboView));
}

std::optional<Json> ConfigStore::currentForWrite() const {
    const auto stored = m_kv.read(key(configKey));
    if (!stored.ok())
        return std::nullopt;
    if (!stored.value())
        return defaults();
    const auto parsed = parseJson(*stored.value());
    if (!parsed || !parsed->is_object())
        return defaults();
    return overlayStored(*parsed);
}

Json ConfigStore::loadConfig() const { return currentForWrite().value_or(defaults()); }

std::optional<QString> ConfigStore::storedConfigText() const { return m_kv.get(key(configKey)); }

bool ConfigStore::write(const Json &config) {
    if (!config.is_object())
        return false;
    return m_kv.put(key(configKey), dumpQt(config));
}

bool ConfigStore::saveConfig(const Json &config) { return write(config); }

bool ConfigStore::mergeConfig(const Json &partial) {
    if (!partial.is_object())
        return false;
    auto current = currentForWrite();
    if (!current)
        return false;
    return write(overlay(std::move(*current), partial));
}

std::optional<Json> ConfigStore::getModelProfile(const QString &modelId) const {
    const Json config = loadConfig();
    const Json &profiles = config["modelProfiles"];
    const auto it = profiles.find(toStd(modelId));
    if (it == profiles.end() || !it->is_object())
        return std::nullopt;
    return *it;
}

bool ConfigStore::putModelProfile(const QString &modelId, const Json &profile) {
    auto current = currentForWrite();
    if (!current)
        return false;
    (*current)["modelProfiles"][toStd(modelId)] = profile;
    return write(*current);
}

void ConfigStore::removeModelProfile(const std::optional<QString> &modelId) {
    if (!modelId || modelId->isEmpty())
        return;
    if (auto current = currentForWrite()) {
        Json &profiles = (*current)["modelProfiles"];
        if (profiles.erase(toStd(*modelId)) > 0)
            write(*current);
    }
    m_kv.remove(avatarKey(*modelId));
}

QString ConfigStore::avatarKey(const QString &modelId) { return key(avatarPrefix) + modelId; }

Json ConfigStore::getAvatar(const QString &modelId) const {
    const auto text = m_kv.get(avatarKey(modelId));
    if (!text)
        return Json::object();
    auto parsed = parseJson(*text);
    return (parsed && parsed->is_object()) ? *parsed : Json::object();
}

bool ConfigStore::putAvatar(const QString &modelId, const Json &record) {
    return m_kv.put(avatarKey(modelId), dumpQt(record));
}

bool ConfigStore::removeAvatar(const QString &modelId) { return m_kv.remove(avatarKey(modelId)); }

QStringList ConfigStore::avatarKeys() const { return m_kv.keys(key(avatarPrefix)); }

QStringList ConfigStore::loadSavedAccents() const {
    QStringList out;
    const auto text = m_kv.get(key(accentsKey));
    if (!text)
        return out;
    const auto parsed = parseJson(*text);
    if (parsed && parsed->is_array())
        for (const Json &e : *parsed)
            if (e.is_string())
                out << toQt(e.get<std::string>());
    return out;
}

bool ConfigStore::saveSavedAccents(const QStringList &colours) {
    Json list = Json::array();
    for (const QString &c : colours)
        list.push_back(toStd(c));
    return m_kv.put(key(accentsKey), dumpQt(list));
}

QStringList ConfigStore::withSavedAccent(const QStringList &list, const QString &colour) {
    QStringList out{colour};
    for (const QString &c : list)
        if (c != colour && !out.contains(c))
            out << c;
    return out.mid(0, maxSavedAccents);
}

} // namespace kumopad
