#pragma once

#include "base/json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kumopad {

class KvStore;

// The configuration record and the other stored keys, on top of a KvStore.
//
// The record is one logical JSON object, but it is kept in rows so that saving one model's
// profile does not rewrite every other profile (with uploaded pictures a record can reach many
// megabytes):
//   configKey                   the record with `modelProfiles` held as {} in its place
//   configKey + "/profiles"     {"main": <SHA-256 of that row's text>, "ids": [model ids in order]}
//   configKey + "/profile/<id>" one profile each, compact JSON
// The index counts only while its fingerprint matches the main row. A main row without a
// matching index (a store from before this layout, or a record written there by anything else)
// is the whole record, and the next write moves its profiles into rows. Every write is one
// transaction over all the rows it touches, so the parts never disagree, even after a kill.
//
// Nothing is cached: every write reads what it builds on afresh (the main row and the index,
// never the other profiles), so a write never loses a member another write stored. A write the
// store refuses changes nothing and reports false; callers ignore it and the next write stores
// the whole record again.
class ConfigStore {
public:
    static constexpr auto configKey = "vts-multi-controller-config";
    static constexpr auto accentsKey = "vts-custom-accents";
    static constexpr auto avatarPrefix = "vts-avatar:";
    static constexpr int maxSavedAccents = 10;

    explicit ConfigStore(KvStore &kv);

    // The record of a first start. A fresh value on every call.
    static Json defaults();
    // `top`'s members replace `base`'s whole, one top-level member at a time; new members are
    // appended in `top`'s order. No type checks.
    static Json overlay(Json base, const Json &top);
    // Null pinnedTop, hotkeyView and comboView become true, "grid" and "list".
    static void applyNullFallbacks(Json &config);

    // The defaults overlaid with the stored record. Nothing stored, or a stored text that is not
    // a JSON object, gives the defaults (and nothing is written). A known member of the wrong
    // type (an `instances` that is not a list, a `modelProfiles` that is not an object, ...)
    // reads as its default; unknown members are kept as stored, after the known ones.
    Json loadConfig() const;
    // The stored record as one compact text (for export), exactly as a whole-record write of it
    // would have stored it; nullopt when nothing is stored.
    std::optional<QString> storedConfigText() const;

    // Writes `config` whole (it must be an object).
    bool saveConfig(const Json &config);
    // Replaces the top-level members present in `partial` in the record as loadConfig reads it.
    bool mergeConfig(const Json &partial);

    // The stored profile of a model, when there is one and it is an object.
    std::optional<Json> getModelProfile(const QString &modelId) const;
    bool putModelProfile(const QString &modelId, const Json &profile);
    // Deletes the model's profile (writing only when there was one) and its avatar record.
    // No model id (or an empty one) does nothing.
    void removeModelProfile(const std::optional<QString> &modelId);

    // Avatar records (`vts-avatar:<modelId>`). A missing record, or one that is not a JSON
    // object, reads as an empty object: no picture, scale 1, no offset.
    static QString avatarKey(const QString &modelId);
    Json getAvatar(const QString &modelId) const;
    bool putAvatar(const QString &modelId, const Json &record);
    bool removeAvatar(const QString &modelId);
    // Every stored avatar key, for export.
    QStringList avatarKeys() const;

    // Saved custom accent colours, newest first. Missing or unreadable reads as empty.
    QStringList loadSavedAccents() const;
    bool saveSavedAccents(const QStringList &colours);
    // `colour` moved to the front of `list`, duplicates removed, cut to maxSavedAccents.
    static QStringList withSavedAccent(const QStringList &list, const QString &colour);

    KvStore &kv() const { return m_kv; }

private:
    KvStore &m_kv;
};

} // namespace kumopad
