#pragma once

#include "base/json.h"
#include "storage/kvstore.h"
#include "storage/records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace kumopad {

struct ConfigStoreCache;

// The configuration record and the other stored keys, on top of a KvStore.
//
// The record is one logical JSON object, but it is kept in rows so that saving one model's
// profile rewrites neither the other profiles nor the pictures that did not change (with
// uploaded pictures one profile alone is close to a megabyte):
//   configKey                   the record with `modelProfiles` held as {} in its place
//   configKey + "/profiles"     {"main": <SHA-256 of that row's text>, "ids": [model ids in order]}
//   configKey + "/profile/<id>" one profile each, compact JSON, with each uploaded picture
//                               (an "img:" value of pictureMinLength characters or more) cut
//                               out and "img:" left in its place
//   configKey + "/picture/<percent-encoded id><JSON pointer>"
//                               one such picture, as a JSON string, keyed by its model and its
//                               place in the profile ("/hotkey_meta/<hotkey id>/icon")
// The index counts only while its fingerprint matches the main row. A main row without a
// matching index (a store from before this layout, or a record written there by anything else)
// is the whole record, and the next write moves its profiles into rows. A picture row is put
// back only where its profile row holds the "img:" mark; a profile row of an earlier version,
// with its pictures inline, reads as it is and is split at its next write. Every write is one
// transaction over all the rows it touches, so the parts never disagree, even after a kill.
//
// What is stored is also kept here, as far as it has been read or written (the layout, and the
// profile rows and pictures of the models used), so that a save compares in memory and writes
// only the rows that change. That copy is only trusted while nothing else can have written:
// it is dropped when the KvStore counts a write this object did not make, or when SQLite's
// data_version says another connection committed, and every write then reads afresh what it
// builds on; so a write never loses a member another write stored. The copy is updated only
// after a commit: a write the store refuses changes nothing and reports false; callers ignore
// it and the next write stores whatever is still missing.
class ConfigStore {
public:
    static constexpr auto configKey = "vts-multi-controller-config";
    static constexpr auto accentsKey = "vts-custom-accents";
    static constexpr auto avatarPrefix = "vts-avatar:";
    static constexpr int maxSavedAccents = 10;
    // Uploaded pictures at least this long are kept in rows of their own.
    static constexpr int pictureMinLength = 512;

    explicit ConfigStore(KvStore &kv);
    ~ConfigStore();
    // A copy starts without the stored copy of the original and reads afresh.
    ConfigStore(const ConfigStore &other);
    ConfigStore &operator=(const ConfigStore &) = delete;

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
    // The same, together with `alongside` (changes of keys outside the record, such as avatar
    // records) in one transaction: everything is stored, or nothing (false).
    bool saveConfig(const Json &config, const QList<KvChange> &alongside);
    // Replaces the top-level members present in `partial` in the record as loadConfig reads it.
    bool mergeConfig(const Json &partial);

    // The stored profile of a model, when there is one and it is an object.
    std::optional<Json> getModelProfile(const QString &modelId) const;
    bool putModelProfile(const QString &modelId, const Json &profile);
    // The same for a profile built from the state: its pictures are compared as they are, so
    // a save converts and writes only the pictures that changed. Members of the stored profile
    // that this version does not know (written by a newer one) are kept after the known ones,
    // unless `profile` carries a value of its own for them.
    bool putModelProfile(const QString &modelId, const ModelProfile &profile);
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
    bool putProfileRows(const QString &modelId, Json row, QList<std::pair<QString, QString>> cut,
                        bool keepUnknown);
    bool writeWhole(const Json &record, const QList<KvChange> &alongside = {});
    // Whether the kept copy still matches the store; when not, it is emptied and started again
    // from the store as it is now. Called at the start of every operation.
    bool cacheCurrent() const;
    // Applies `changes` in one transaction; after the commit the kept copy takes `update`
    // (when it was current), after a refusal it is dropped.
    bool commit(const QList<KvChange> &changes,
                const std::function<void(ConfigStoreCache &)> &update);

    KvStore &m_kv;
    std::unique_ptr<ConfigStoreCache> m_cache;
};

} // namespace kumopad
