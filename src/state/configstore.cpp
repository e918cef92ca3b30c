#include "state/configstore.h"

#include "state/kvstore.h"
#include "state/records.h"

#include <QCryptographicHash>

namespace kumopad {

namespace {

QString key(const char *k) { return QString::fromLatin1(k); }

constexpr auto kProfiles = "modelProfiles";

QString mainKey() { return key(ConfigStore::configKey); }
QString indexKey() { return mainKey() + QStringLiteral("/profiles"); }
QString profilePrefix() { return mainKey() + QStringLiteral("/profile/"); }
QString profileKey(const std::string &modelId) { return profilePrefix() + toQt(modelId); }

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
    if (name == kProfiles || name == "scanConfig")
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

QString fingerprint(const QString &mainText) {
    return QString::fromLatin1(
        QCryptographicHash::hash(mainText.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString indexText(const QString &mainText, const QStringList &ids) {
    Json list = Json::array();
    for (const QString &id : ids)
        list.push_back(toStd(id));
    return dumpQt(Json{{"main", toStd(fingerprint(mainText))}, {"ids", std::move(list)}});
}

// What the store holds for the record.
struct Layout {
    std::optional<QString> main; // the main row; nullopt: no record stored
    Json mainJson;               // parsed, when split
    bool split = false;          // the profiles are in their own rows, in `ids` order
    QStringList ids;
};

// nullopt when the store could not be read: an unreadable value must not be taken for a missing
// one and overwritten with defaults.
std::optional<Layout> readLayout(KvStore &kv) {
    const auto main = kv.read(mainKey());
    if (!main.ok())
        return std::nullopt;
    Layout out;
    out.main = main.value();
    if (!out.main)
        return out;
    const auto index = kv.read(indexKey());
    if (!index.ok())
        return std::nullopt;
    if (!index.value())
        return out;
    const auto parsedIndex = parseJson(*index.value());
    if (!parsedIndex || stringMember(*parsedIndex, "main") != toStd(fingerprint(*out.main)))
        return out;
    const Json *ids = member(*parsedIndex, "ids");
    auto parsedMain = parseJson(*out.main);
    if (!ids || !ids->is_array() || !parsedMain || !parsedMain->is_object() ||
        !(*parsedMain)[kProfiles].is_object())
        return out;
    for (const Json &id : *ids)
        if (id.is_string())
            out.ids << toQt(id.get<std::string>());
    out.mainJson = std::move(*parsedMain);
    out.split = true;
    return out;
}

// The stored record as a whole (profiles joined in), not yet overlaid on the defaults; nullopt
// when nothing usable is stored.
std::optional<Json> storedRecord(KvStore &kv, const Layout &layout) {
    if (!layout.main)
        return std::nullopt;
    if (!layout.split) {
        auto parsed = parseJson(*layout.main);
        if (!parsed || !parsed->is_object())
            return std::nullopt;
        return parsed;
    }
    Json record = layout.mainJson;
    Json &profiles = record[kProfiles];
    for (const QString &id : layout.ids)
        if (const auto text = kv.get(profileKey(toStd(id))))
            if (auto profile = parseJson(*text))
                profiles[toStd(id)] = std::move(*profile);
    return record;
}

// The record as a read-modify-write starts from: the defaults overlaid with what is stored.
Json currentRecord(KvStore &kv, const Layout &layout) {
    const auto stored = storedRecord(kv, layout);
    return stored ? overlayStored(*stored) : ConfigStore::defaults();
}

// The changes that store `record` whole: the main row, the index and one row per profile, and
// stale profile rows removed. A `modelProfiles` that is not an object stays in the main row.
QList<KvChange> wholeRecordChanges(KvStore &kv, const Json &record) {
    QList<KvChange> changes;
    QStringList keep;
    const Json *profiles = member(record, kProfiles);
    if (profiles && profiles->is_object()) {
        // Built member by member: copying the record would copy every profile.
        Json main = Json::object();
        for (auto it = record.begin(); it != record.end(); ++it)
            main[it.key()] = it.key() == kProfiles ? Json::object() : it.value();
        const QString mainText = dumpQt(main);
        QStringList ids;
        changes.push_back({mainKey(), mainText});
        for (auto it = profiles->begin(); it != profiles->end(); ++it) {
            ids << toQt(it.key());
            keep << profileKey(it.key());
            changes.push_back({keep.back(), dumpQt(it.value())});
        }
        changes.push_back({indexKey(), indexText(mainText, ids)});
    } else {
        changes.push_back({mainKey(), dumpQt(record)});
        changes.push_back({indexKey(), std::nullopt});
    }
    for (const QString &k : kv.keys(profilePrefix()))
        if (!keep.contains(k))
            changes.push_back({k, std::nullopt});
    return changes;
}

bool writeWhole(KvStore &kv, const Json &record) {
    if (!record.is_object())
        return false;
    return kv.apply(wholeRecordChanges(kv, record));
}

// Appends what keeps the main row in the form a whole write would give it (the defaults
// overlaid: a record saved partially is completed by the next write, as it always was) and
// the index for `ids`.
void appendMainChanges(QList<KvChange> &changes, const Layout &layout, const QStringList &ids) {
    Json normal = overlayStored(layout.mainJson);
    QString mainText = *layout.main;
    if (normal != layout.mainJson) {
        mainText = dumpQt(normal);
        changes.push_back({mainKey(), mainText});
    }
    changes.push_back({indexKey(), indexText(mainText, ids)});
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

Json ConfigStore::loadConfig() const {
    const auto layout = readLayout(m_kv);
    return layout ? currentRecord(m_kv, *layout) : defaults();
}

std::optional<QString> ConfigStore::storedConfigText() const {
    const auto layout = readLayout(m_kv);
    if (!layout || !layout->split)
        return layout ? layout->main : m_kv.get(mainKey());
    // Joined exactly as loading joins it, so the export is the record loadConfig reads and valid
    // JSON even when a row was damaged on disk (cut off, or with bytes after its value).
    const auto record = storedRecord(m_kv, *layout);
    return record ? std::optional<QString>(dumpQt(*record)) : std::nullopt;
}

bool ConfigStore::saveConfig(const Json &config) { return writeWhole(m_kv, config); }

bool ConfigStore::mergeConfig(const Json &partial) {
    if (!partial.is_object())
        return false;
    const auto layout = readLayout(m_kv);
    if (!layout)
        return false;
    if (!layout->split || partial.contains(kProfiles))
        return writeWhole(m_kv, overlay(currentRecord(m_kv, *layout), partial));
    // Only the main row changes; the profiles stay in their rows.
    const Json main = overlay(overlayStored(layout->mainJson), partial);
    const QString mainText = dumpQt(main);
    return m_kv.apply({{mainKey(), mainText}, {indexKey(), indexText(mainText, layout->ids)}});
}

std::optional<Json> ConfigStore::getModelProfile(const QString &modelId) const {
    const auto layout = readLayout(m_kv);
    if (layout && layout->split) {
        if (!layout->ids.contains(modelId))
            return std::nullopt;
        const auto text = m_kv.get(profileKey(toStd(modelId)));
        auto parsed = text ? parseJson(*text) : std::nullopt;
        if (!parsed || !parsed->is_object())
            return std::nullopt;
        return parsed;
    }
    const Json config = loadConfig();
    const Json &profiles = config[kProfiles];
    const auto it = profiles.find(toStd(modelId));
    if (it == profiles.end() || !it->is_object())
        return std::nullopt;
    return *it;
}

bool ConfigStore::putModelProfile(const QString &modelId, const Json &profile) {
    const auto layout = readLayout(m_kv);
    if (!layout)
        return false;
    const std::string id = toStd(modelId);
    if (!layout->split) {
        Json current = currentRecord(m_kv, *layout);
        current[kProfiles][id] = profile;
        return writeWhole(m_kv, current);
    }
    // The profile's own row, and the index and main row only when they change.
    QList<KvChange> changes{{profileKey(id), dumpQt(profile)}};
    QStringList ids = layout->ids;
    if (!ids.contains(modelId))
        ids << modelId;
    const bool mainNormal = overlayStored(layout->mainJson) == layout->mainJson;
    if (ids != layout->ids || !mainNormal)
        appendMainChanges(changes, *layout, ids);
    return m_kv.apply(changes);
}

void ConfigStore::removeModelProfile(const std::optional<QString> &modelId) {
    if (!modelId || modelId->isEmpty())
        return;
    if (const auto layout = readLayout(m_kv)) {
        if (!layout->split) {
            Json current = currentRecord(m_kv, *layout);
            if (current[kProfiles].erase(toStd(*modelId)) > 0)
                writeWhole(m_kv, current);
        } else if (layout->ids.contains(*modelId)) {
            QStringList ids = layout->ids;
            ids.removeAll(*modelId);
            QList<KvChange> changes{{profileKey(toStd(*modelId)), std::nullopt}};
            appendMainChanges(changes, *layout, ids);
            m_kv.apply(changes);
        }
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
