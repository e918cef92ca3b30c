#include "storage/configstore.h"

#include "storage/kvstore.h"
#include "storage/profilepictures.h"
#include "storage/records.h"

#include <QCryptographicHash>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <unordered_set>

namespace kumopad {

namespace configrows {

// What the store holds for the record.
struct Layout {
    std::optional<QString> main; // the main row; nullopt: no record stored
    Json mainJson;               // parsed, when split
    bool split = false;          // the profiles are in their own rows, in `ids` order
    QStringList ids;
    bool mainNormal = false; // the main row is already in the form a whole write gives it
};

// One model's rows: its profile row and its pictures by place (a null value stands for a
// picture row that could not be read; it never equals a picture, so it is rewritten).
struct ProfileRows {
    std::optional<QString> row;
    QMap<QString, QString> pictures;
    // The row's members this version does not know, as the row holds them (pictures marked);
    // worked out from `row` when first needed.
    std::optional<Json> unknown;
};

} // namespace configrows

using configrows::Layout;
using configrows::ProfileRows;

// The copy of what is stored, filled as it is read or written. `current` says the store is still
// at `version` (data_version) and `writes` (the KvStore's own count), so what it holds is what a
// fresh read would give.
struct ConfigStoreCache {
    bool current = false;
    qint64 version = 0;
    quint64 writes = 0;
    std::optional<Layout> layout;
    QHash<QString, ProfileRows> profiles;

    void drop() {
        current = false;
        layout.reset();
        profiles.clear();
    }
};

namespace {

using namespace pictures;

QString key(const char *k) { return QString::fromLatin1(k); }

constexpr auto kProfiles = "modelProfiles";

QString mainKey() { return key(ConfigStore::configKey); }
QString indexKey() { return mainKey() + QStringLiteral("/profiles"); }
QString profilePrefix() { return mainKey() + QStringLiteral("/profile/"); }
QString profileKey(const QString &modelId) { return profilePrefix() + modelId; }
QString picturePrefix() { return mainKey() + QStringLiteral("/picture/"); }
// Percent-encoded, so the first '/' after the model id is where the pointer starts.
QString pictureModel(const QString &modelId) {
    return QString::fromLatin1(QUrl::toPercentEncoding(modelId));
}
QString picturesOf(const QString &modelId) {
    return picturePrefix() + pictureModel(modelId) + QLatin1Char('/');
}
QString pictureKey(const QString &modelId, const QString &pointer) {
    return picturePrefix() + pictureModel(modelId) + pointer;
}

// Whether a stored top-level member has the type its field needs. The nullable settings may be
// null (they fall back when the state container takes the record).
bool fitsField(const std::string &name, const Json &v) {
#define KUMOPAD_SETTING_FITS(member, Bit, Type, fallback, nullable)                                \
    if (name == #member)                                                                           \
        return setting::fits(v, Type{}, nullable);
    KUMOPAD_SETTINGS(KUMOPAD_SETTING_FITS)
#undef KUMOPAD_SETTING_FITS
    if (name == "instances")
        return v.is_array();
    if (name == kProfiles || name == "scanConfig")
        return v.is_object();
    return v.is_string();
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
    out.mainNormal = overlayStored(out.mainJson) == out.mainJson;
    return out;
}

// The layout as the kept copy has it, or read afresh (and kept when the copy is current).
std::optional<Layout> layoutOf(KvStore &kv, ConfigStoreCache &cache) {
    if (cache.current && cache.layout)
        return cache.layout;
    auto layout = readLayout(kv);
    if (layout && cache.current)
        cache.layout = layout;
    return layout;
}

QMap<QString, QString> picturesFrom(const QList<std::pair<QString, QString>> &rows,
                                    qsizetype prefixLength) {
    QMap<QString, QString> out;
    for (const auto &[k, text] : rows)
        out.insert(k.mid(prefixLength), pictureFromRow(text));
    return out;
}

// One model's rows, from the kept copy or read afresh; nullopt when the store could not be read.
std::optional<ProfileRows> rowsOf(KvStore &kv, ConfigStoreCache &cache, const QString &modelId) {
    if (cache.current)
        if (auto it = cache.profiles.constFind(modelId); it != cache.profiles.constEnd())
            return *it;
    const auto row = kv.read(profileKey(modelId));
    if (!row.ok())
        return std::nullopt;
    const QString prefix = picturesOf(modelId);
    const auto pictures = kv.entries(prefix);
    if (!pictures.ok())
        return std::nullopt;
    // The pointer starts with the '/' that ends the prefix.
    ProfileRows out{row.value(), picturesFrom(pictures.value(), prefix.size() - 1), {}};
    if (cache.current)
        cache.profiles.insert(modelId, out);
    return out;
}

std::optional<Json> profileFromRows(const ProfileRows &rows) {
    if (!rows.row)
        return std::nullopt;
    auto profile = parseJson(*rows.row);
    if (profile)
        joinPictures(*profile, rows.pictures);
    return profile;
}

// The stored record as a whole (profiles and their pictures joined in), not yet overlaid on the
// defaults; nullopt when nothing usable is stored.
std::optional<Json> storedRecord(KvStore &kv, const Layout &layout) {
    if (!layout.main)
        return std::nullopt;
    if (!layout.split) {
        auto parsed = parseJson(*layout.main);
        if (!parsed || !parsed->is_object())
            return std::nullopt;
        return parsed;
    }
    // Every picture at once, grouped by model.
    QHash<QString, QList<std::pair<QString, QString>>> byModel;
    const QString prefix = picturePrefix();
    if (const auto all = kv.entries(prefix); all.ok())
        for (const auto &[k, text] : all.value()) {
            const qsizetype slash = k.indexOf(QLatin1Char('/'), prefix.size());
            if (slash > 0)
                byModel[k.mid(prefix.size(), slash - prefix.size())].push_back(
                    {k.mid(slash), text});
        }
    Json record = layout.mainJson;
    Json &profiles = record[kProfiles];
    for (const QString &id : layout.ids) {
        const auto text = kv.get(profileKey(id));
        if (!text)
            continue;
        auto profile = parseJson(*text);
        if (!profile)
            continue;
        joinPictures(*profile, picturesFrom(byModel.value(pictureModel(id)), 0));
        profiles[toStd(id)] = std::move(*profile);
    }
    return record;
}

// The record as a read-modify-write starts from: the defaults overlaid with what is stored.
Json currentRecord(KvStore &kv, const Layout &layout) {
    const auto stored = storedRecord(kv, layout);
    return stored ? overlayStored(*stored) : ConfigStore::defaults();
}

// The changes that store `record` whole: the main row, the index, one row per profile and one
// per picture, and stale rows removed. A `modelProfiles` that is not an object stays in the
// main row. `next` is the layout afterwards.
QList<KvChange> wholeRecordChanges(KvStore &kv, const Json &record, Layout &next) {
    QList<KvChange> changes;
    QSet<QString> keep;
    const Json *profiles = member(record, kProfiles);
    next = Layout{};
    if (profiles && profiles->is_object()) {
        // Built member by member: copying the record would copy every profile.
        Json main = Json::object();
        for (auto it = record.begin(); it != record.end(); ++it)
            main[it.key()] = it.key() == kProfiles ? Json::object() : it.value();
        const QString mainText = dumpQt(main);
        changes.push_back({mainKey(), mainText});
        for (auto it = profiles->begin(); it != profiles->end(); ++it) {
            const QString id = toQt(it.key());
            next.ids << id;
            Json row = it.value();
            const Cut cut = cutPictures(row);
            keep.insert(profileKey(id));
            changes.push_back({profileKey(id), dumpQt(row)});
            for (const auto &[pointer, picture] : cut) {
                keep.insert(pictureKey(id, pointer));
                changes.push_back({pictureKey(id, pointer), pictureRowText(picture)});
            }
        }
        changes.push_back({indexKey(), indexText(mainText, next.ids)});
        next.main = mainText;
        next.mainNormal = overlayStored(main) == main;
        next.mainJson = std::move(main);
        next.split = true;
    } else {
        next.main = dumpQt(record);
        changes.push_back({mainKey(), *next.main});
        changes.push_back({indexKey(), std::nullopt});
    }
    for (const QString &prefix : {profilePrefix(), picturePrefix()})
        for (const QString &k : kv.keys(prefix))
            if (!keep.contains(k))
                changes.push_back({k, std::nullopt});
    return changes;
}

// Appends what keeps the main row in the form a whole write would give it (the defaults
// overlaid: a record saved partially is completed by the next write, as it always was) and
// the index for `ids`; gives the layout afterwards.
Layout appendMainChanges(QList<KvChange> &changes, const Layout &layout, const QStringList &ids) {
    Layout next = layout;
    if (!layout.mainNormal) {
        next.mainJson = overlayStored(layout.mainJson);
        if (next.mainJson != layout.mainJson) {
            next.main = dumpQt(next.mainJson);
            changes.push_back({mainKey(), *next.main});
        }
        next.mainNormal = true;
    }
    changes.push_back({indexKey(), indexText(*next.main, ids)});
    next.ids = ids;
    return next;
}

// Appends to `row` the members of `unknown` it has no value of its own for.
void appendUnknown(Json &row, const Json &unknown) {
    if (!row.is_object() || !unknown.is_object())
        return;
    for (auto it = unknown.begin(); it != unknown.end(); ++it)
        if (!row.contains(it.key()))
            row[it.key()] = it.value();
}

// Whether a picture's pointer lies inside the top-level member `name`.
bool insideMember(const QString &pointer, const std::string &name) {
    const QString head = QLatin1Char('/') + toQt(pointerToken(name));
    return pointer == head ||
           (pointer.startsWith(head) && pointer.at(head.size()) == QLatin1Char('/'));
}

std::string hotkeyIconPointer(const QString &hotkeyId) {
    return "/hotkey_meta/" + pointerToken(toStd(hotkeyId)) + "/icon";
}

} // namespace

ConfigStore::ConfigStore(KvStore &kv) : m_kv(kv), m_cache(std::make_unique<ConfigStoreCache>()) {}

ConfigStore::ConfigStore(const ConfigStore &other)
    : m_kv(other.m_kv), m_cache(std::make_unique<ConfigStoreCache>()) {}

ConfigStore::~ConfigStore() = default;

bool ConfigStore::cacheCurrent() const {
    ConfigStoreCache &c = *m_cache;
    const auto version = m_kv.dataVersion();
    if (c.current && version && *version == c.version && m_kv.writeCount() == c.writes)
        return true;
    c.drop();
    if (version) {
        c.current = true;
        c.version = *version;
        c.writes = m_kv.writeCount();
    }
    return false;
}

bool ConfigStore::commit(const QList<KvChange> &changes,
                         const std::function<void(ConfigStoreCache &)> &update) {
    ConfigStoreCache &c = *m_cache;
    const bool wasCurrent = c.current;
    const quint64 before = m_kv.writeCount();
    if (!m_kv.apply(changes)) {
        c.drop();
        return false;
    }
    if (changes.isEmpty())
        return true;
    // Our own commit leaves data_version as it was; a change means another connection wrote
    // in between, and what is kept can no longer be trusted.
    const auto version = m_kv.dataVersion();
    if (wasCurrent && version && *version == c.version && m_kv.writeCount() == before + 1) {
        c.writes = m_kv.writeCount();
        if (update)
            update(c);
    } else {
        c.drop();
    }
    return true;
}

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
#define KUMOPAD_SETTING_NULL(member, Bit, Type, fallbackValue, nullable)                           \
    if (nullable)                                                                                  \
        fallback(#member, setting::toJson(d.member));
    KUMOPAD_SETTINGS(KUMOPAD_SETTING_NULL)
#undef KUMOPAD_SETTING_NULL
}

Json ConfigStore::loadConfig() const {
    cacheCurrent();
    const auto layout = layoutOf(m_kv, *m_cache);
    return layout ? currentRecord(m_kv, *layout) : defaults();
}

std::optional<QString> ConfigStore::storedConfigText() const {
    cacheCurrent();
    const auto layout = layoutOf(m_kv, *m_cache);
    if (!layout || !layout->split)
        return layout ? layout->main : m_kv.get(mainKey());
    // Joined exactly as loading joins it, so the export is the record loadConfig reads and valid
    // JSON even when a row was damaged on disk (cut off, or with bytes after its value).
    const auto record = storedRecord(m_kv, *layout);
    return record ? std::optional<QString>(dumpQt(*record)) : std::nullopt;
}

bool ConfigStore::writeWhole(const Json &record, const QList<KvChange> &alongside) {
    if (!record.is_object())
        return false;
    Layout next;
    QList<KvChange> changes = wholeRecordChanges(m_kv, record, next);
    changes << alongside;
    return commit(changes, [&](ConfigStoreCache &c) {
        c.layout = std::move(next);
        // Not kept for every model: only those used later are read back.
        c.profiles.clear();
    });
}

bool ConfigStore::saveConfig(const Json &config) {
    cacheCurrent();
    return writeWhole(config);
}

bool ConfigStore::saveConfig(const Json &config, const QList<KvChange> &alongside) {
    cacheCurrent();
    return writeWhole(config, alongside);
}

bool ConfigStore::mergeConfig(const Json &partial) {
    if (!partial.is_object())
        return false;
    cacheCurrent();
    const auto layout = layoutOf(m_kv, *m_cache);
    if (!layout)
        return false;
    if (!layout->split || partial.contains(kProfiles))
        return writeWhole(overlay(currentRecord(m_kv, *layout), partial));
    // Only the main row changes; the profiles stay in their rows.
    Layout next = *layout;
    next.mainJson = overlay(overlayStored(layout->mainJson), partial);
    next.main = dumpQt(next.mainJson);
    next.mainNormal = overlayStored(next.mainJson) == next.mainJson;
    return commit({{mainKey(), *next.main}, {indexKey(), indexText(*next.main, layout->ids)}},
                  [&](ConfigStoreCache &c) { c.layout = std::move(next); });
}

std::optional<Json> ConfigStore::getModelProfile(const QString &modelId) const {
    cacheCurrent();
    const auto layout = layoutOf(m_kv, *m_cache);
    if (layout && layout->split) {
        if (!layout->ids.contains(modelId))
            return std::nullopt;
        const auto rows = rowsOf(m_kv, *m_cache, modelId);
        auto parsed = rows ? profileFromRows(*rows) : std::nullopt;
        if (!parsed || !parsed->is_object())
            return std::nullopt;
        return parsed;
    }
    const Json config = layout ? currentRecord(m_kv, *layout) : defaults();
    const Json &profiles = config[kProfiles];
    const auto it = profiles.find(toStd(modelId));
    if (it == profiles.end() || !it->is_object())
        return std::nullopt;
    return *it;
}

bool ConfigStore::putModelProfile(const QString &modelId, const Json &profile) {
    Json row = profile;
    Cut cut = cutPictures(row);
    return putProfileRows(modelId, std::move(row), std::move(cut), false);
}

bool ConfigStore::putModelProfile(const QString &modelId, const ModelProfile &profile) {
    // The hotkeys' settings are converted one by one, their pictures taken out as they are,
    // before any conversion to JSON text (an unchanged picture is then never converted); the
    // text is the same as ModelProfile::toJson gives, appended in the same way.
    ModelProfile rest = profile;
    rest.hotkeyMeta = {};
    Json row = rest.toJson();
    Json::object_t &hotkeys = row["hotkey_meta"].get_ref<Json::object_t &>();
    hotkeys.reserve(std::size_t(profile.hotkeyMeta.size()));
    std::unordered_set<std::string> seen;
    Cut cut;
    for (const auto &[id, meta] : profile.hotkeyMeta.entries()) {
        std::string key = toStd(id);
        if (!seen.insert(key).second) { // two ids with one UTF-8 text
            Json whole = profile.toJson();
            Cut wholeCut = cutPictures(whole);
            return putProfileRows(modelId, std::move(whole), std::move(wholeCut), true);
        }
        if (meta.icon && isPicture(*meta.icon)) {
            cut.push_back({toQt(hotkeyIconPointer(id)), *meta.icon});
            HotkeyMeta marked = meta;
            marked.icon = QString::fromLatin1(kMark);
            hotkeys.emplace_back(std::move(key), marked.toJson());
        } else {
            hotkeys.emplace_back(std::move(key), meta.toJson());
        }
    }
    cut += cutPictures(row); // any other picture (combos, schedules)
    return putProfileRows(modelId, std::move(row), std::move(cut), true);
}

bool ConfigStore::putProfileRows(const QString &modelId, Json row, Cut cut, bool keepUnknown) {
    cacheCurrent();
    const auto layout = layoutOf(m_kv, *m_cache);
    if (!layout)
        return false;
    if (!layout->split) {
        Json current = currentRecord(m_kv, *layout);
        QMap<QString, QString> pictures;
        for (const auto &[pointer, picture] : cut)
            pictures.insert(pointer, picture);
        joinPictures(row, pictures);
        Json &slot = current[kProfiles][toStd(modelId)];
        if (keepUnknown)
            appendUnknown(row, ModelProfile::unknownOf(slot));
        slot = std::move(row);
        return writeWhole(current);
    }
    const auto stored = rowsOf(m_kv, *m_cache, modelId);
    if (!stored)
        return false;

    // Unknown members of the stored row are carried over as they are stored, their pictures
    // staying in the rows they are in.
    QSet<QString> carried;
    if (keepUnknown && stored->row) {
        Json unknown = stored->unknown ? *stored->unknown : Json::object();
        if (!stored->unknown)
            if (const auto parsed = parseJson(*stored->row))
                unknown = ModelProfile::unknownOf(*parsed);
        for (auto it = unknown.begin(); it != unknown.end(); ++it) {
            if (row.contains(it.key()))
                continue;
            row[it.key()] = it.value();
            for (auto p = stored->pictures.cbegin(); p != stored->pictures.cend(); ++p)
                if (insideMember(p.key(), it.key()))
                    carried.insert(p.key());
        }
    }

    // The profile row and the pictures that differ from what is stored; pictures no longer
    // there are removed.
    QList<KvChange> changes;
    ProfileRows next{dumpQt(row), {}, ModelProfile::unknownOf(row)};
    for (const QString &pointer : std::as_const(carried))
        next.pictures.insert(pointer, stored->pictures.value(pointer));
    if (stored->row != next.row)
        changes.push_back({profileKey(modelId), *next.row});
    for (const auto &[pointer, picture] : cut) {
        const auto it = stored->pictures.constFind(pointer);
        const bool same =
            it != stored->pictures.constEnd() && !it->isNull() &&
            ((it->size() == picture.size() && it->constData() == picture.constData()) ||
             *it == picture);
        if (!same)
            changes.push_back({pictureKey(modelId, pointer), pictureRowText(picture)});
        next.pictures.insert(pointer, picture);
    }
    for (auto it = stored->pictures.cbegin(); it != stored->pictures.cend(); ++it)
        if (!next.pictures.contains(it.key()))
            changes.push_back({pictureKey(modelId, it.key()), std::nullopt});

    // The index and main row only when they change.
    std::optional<Layout> nextLayout;
    QStringList ids = layout->ids;
    if (!ids.contains(modelId))
        ids << modelId;
    if (ids != layout->ids || !layout->mainNormal)
        nextLayout = appendMainChanges(changes, *layout, ids);
    return commit(changes, [&](ConfigStoreCache &c) {
        if (nextLayout)
            c.layout = std::move(nextLayout);
        c.profiles.insert(modelId, std::move(next));
    });
}

void ConfigStore::removeModelProfile(const std::optional<QString> &modelId) {
    if (!modelId || modelId->isEmpty())
        return;
    cacheCurrent();
    if (const auto layout = layoutOf(m_kv, *m_cache)) {
        if (!layout->split) {
            Json current = currentRecord(m_kv, *layout);
            if (current[kProfiles].erase(toStd(*modelId)) > 0)
                writeWhole(current);
        } else if (layout->ids.contains(*modelId)) {
            QStringList ids = layout->ids;
            ids.removeAll(*modelId);
            QList<KvChange> changes{{profileKey(*modelId), std::nullopt}};
            for (const QString &k : m_kv.keys(picturesOf(*modelId)))
                changes.push_back({k, std::nullopt});
            Layout next = appendMainChanges(changes, *layout, ids);
            commit(changes, [&](ConfigStoreCache &c) {
                c.layout = std::move(next);
                c.profiles.insert(*modelId, ProfileRows{});
            });
        }
    }
    removeAvatar(*modelId);
}

QString ConfigStore::avatarKey(const QString &modelId) { return key(avatarPrefix) + modelId; }

Json ConfigStore::getAvatar(const QString &modelId) const {
    const auto text = m_kv.get(avatarKey(modelId));
    if (!text)
        return Json::object();
    auto parsed = parseJson(*text);
    return (parsed && parsed->is_object()) ? *parsed : Json::object();
}

// Writes of other keys go through commit() too, so they do not count as writes of someone else.
bool ConfigStore::putAvatar(const QString &modelId, const Json &record) {
    cacheCurrent();
    return commit({{avatarKey(modelId), dumpQt(record)}}, nullptr);
}

bool ConfigStore::removeAvatar(const QString &modelId) {
    cacheCurrent();
    return commit({{avatarKey(modelId), std::nullopt}}, nullptr);
}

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
    cacheCurrent();
    return commit({{key(accentsKey), dumpQt(list)}}, nullptr);
}

QStringList ConfigStore::withSavedAccent(const QStringList &list, const QString &colour) {
    QStringList out{colour};
    for (const QString &c : list)
        if (c != colour && !out.contains(c))
            out << c;
    return out.mid(0, maxSavedAccents);
}

} // namespace kumopad
