/*
 * Applies edits to the deck and actions of the current model and stores them. An edit first
 * changes the state inside AppStore::setState, then saveCurrentProfile builds a whole profile from
 * that state and hands it to ConfigStore, so the state change has to come before the save. With no
 * current model, an edit stays in the state and nothing is stored. Avatars and the removal of a
 * profile bypass the state and go straight to ConfigStore.
 */
#include "state/profileservice.h"

#include "state/appstore.h"
#include "storage/configstore.h"
#include "storage/profile.h"

namespace kumopad {

ProfileService::ProfileService(AppStore &store, ConfigStore &config)
    : m_store(store), m_config(config) {}

ModelProfile ProfileService::storedProfile(const QString &modelId,
                                           std::optional<Json> *stored) const {
    // A model without a record yields an empty profile, and `stored` then receives nullopt, which
    // lets a caller tell that case from a stored profile that happens to be empty.
    std::optional<Json> record = m_config.getModelProfile(modelId);
    ModelProfile profile = record ? ModelProfile::fromJson(*record) : emptyProfile();
    // The move comes last because the profile is parsed from the same record.
    if (stored)
        *stored = std::move(record);
    return profile;
}

// Writes the full profile, not just the last change, so whatever the state holds at this moment
// replaces the stored record.
void ProfileService::saveCurrentProfile() {
    if (!m_store.state().currentModelId)
        return;
    const QString &modelId = *m_store.state().currentModelId;
    ModelProfile profile = buildProfile(m_store.state());
    // An unset m_deckAwaitsListOf equals no model id, so the normal case skips this block. When it
    // matches, only the four deck fields are taken from the store; the rest of the profile still
    // comes from the state, so edits to combos or schedules are not lost.
    if (m_deckAwaitsListOf == modelId) {
        // The deck on screen was not built from this model's hotkey list (not read yet, or
        // the request failed): its settings would replace the model's own. Keep the stored ones.
        const ModelProfile kept = storedProfile(modelId);
        profile.categories = kept.categories;
        profile.hotkeyMeta = kept.hotkeyMeta;
        profile.pinned = kept.pinned;
        profile.hotkeyOrder = kept.hotkeyOrder;
    }
    m_config.putModelProfile(modelId, profile);
}

void ProfileService::togglePin(const QString &hotkeyId) {
    m_store.setState([&](State &s) {
        for (auto &h : s.hotkeys)
            if (h.id == hotkeyId) {
                h.pinned = !h.pinned;
                if (h.pinned) {
                    // The flag on the hotkey and the id list are kept in step; the check keeps an
                    // id that is already listed from appearing twice.
                    if (!s.pinnedIds.contains(hotkeyId))
                        s.pinnedIds.push_back(hotkeyId);
                } else {
                    s.pinnedIds.removeAll(hotkeyId);
                }
            }
    });
    saveCurrentProfile();
}

void ProfileService::toggleLock(const QString &hotkeyId) {
    m_store.setState([&](State &s) {
        for (auto &h : s.hotkeys)
            if (h.id == hotkeyId)
                h.locked = !h.locked;
    });
    saveCurrentProfile();
}

void ProfileService::setHotkeyMeta(const QString &hotkeyId, const Json &partial) {
    m_store.setState([&](State &s) {
        for (auto &h : s.hotkeys) {
            if (h.id != hotkeyId)
                continue;
            // Presence decides here: an absent member leaves the icon alone, while one that is
            // present but not a string, null included, clears it.
            if (const Json *v = member(partial, "icon"))
                h.icon = v->is_string() ? std::optional<QString>(toQt(v->get<std::string>()))
                                        : std::nullopt;
            if (const Json *v = member(partial, "cat")) {
                h.cat = v->is_string() ? std::optional<QString>(toQt(v->get<std::string>()))
                                       : std::nullopt;
                h.catSource = CatSource::User; // also "no category": that stays too
            }
            // Unlike icon and category, a value of the wrong type is ignored, so null cannot reset
            // a number.
            if (const Json *v = member(partial, "cooldown"); v && v->is_number())
                h.cooldown = v->get<double>();
            if (const Json *v = member(partial, "autorevert"); v && v->is_number())
                h.autorevert = v->get<double>();
            // The array replaces the whole list rather than adding to it; an empty array removes
            // every condition.
            if (const Json *v = member(partial, "conditions"); v && v->is_array()) {
                QList<Condition> conditions;
                for (const auto &c : *v)
                    conditions.push_back(Condition::fromJson(c));
                h.conditions = conditions;
            }
        }
    });
    saveCurrentProfile();
}

void ProfileService::reorderPinned(const QString &moved, const QString &target) {
    m_store.setState([&](State &s) { s.pinnedIds = moveId(s.pinnedIds, moved, target); });
    saveCurrentProfile();
}

void ProfileService::reorderActions(const QString &moved, const QString &target) {
    m_store.setState([&](State &s) { s.actionOrder = moveId(s.actionOrder, moved, target); });
    saveCurrentProfile();
}

void ProfileService::reorderHotkeys(const QString &moved, const QString &target) {
    m_store.setState([&](State &s) { s.hotkeyOrder = moveId(s.hotkeyOrder, moved, target); });
    saveCurrentProfile();
}

void ProfileService::addCombo(const Combo &combo) {
    // The id also joins actionOrder, the list that reorderActions rearranges.
    m_store.setState([&](State &s) {
        s.combos.push_back(combo);
        s.actionOrder.push_back(combo.id);
    });
    saveCurrentProfile();
}

void ProfileService::updateCombo(const QString &comboId, const Json &partial) {
    m_store.setState([&](State &s) {
        for (auto &c : s.combos)
            if (c.id == comboId && partial.is_object()) {
                // Merging goes through the JSON form, so members missing from `partial` keep their
                // values. The merge is one level deep: a nested array or object in `partial`
                // replaces the old one entirely.
                Json merged = c.toJson();
                for (auto it = partial.begin(); it != partial.end(); ++it)
                    merged[it.key()] = it.value();
                c = Combo::fromJson(merged);
            }
    });
    saveCurrentProfile();
}

void ProfileService::removeCombo(const QString &comboId) {
    m_store.setState([&](State &s) {
        s.combos.removeIf([&](const Combo &c) { return c.id == comboId; });
        s.actionOrder.removeAll(comboId);
    });
    saveCurrentProfile();
}

void ProfileService::toggleComboLock(const QString &comboId) {
    m_store.setState([&](State &s) {
        for (auto &c : s.combos)
            if (c.id == comboId)
                c.locked = !c.locked.value_or(false);
    });
    saveCurrentProfile();
}

void ProfileService::setExclusiveGroups(const QList<ExclusiveGroup> &groups) {
    m_store.setState([&](State &s) { s.exclusiveGroups = groups; });
    saveCurrentProfile();
}

void ProfileService::setSchedules(const QList<Schedule> &schedules) {
    m_store.setState([&](State &s) {
        // Only schedules whose play mode is "times" are given a place in actionOrder by this
        // method.
        auto timesIds = [](const QList<Schedule> &list) {
            QStringList ids;
            for (const auto &sc : list)
                if (sc.playMode == QLatin1String("times"))
                    ids << sc.id;
            return ids;
        };
        // Both id lists are taken before s.schedules is overwritten below, since the old one is
        // needed to recognise entries that have to go.
        const QStringList oldTimes = timesIds(s.schedules);
        const QStringList newTimes = timesIds(schedules);
        QStringList order;
        // Keeps ids that are still "times" schedules and ids that never were, such as combos. With
        // order [c1, s1, s2], old ids [s1, s2] and new ids [s2, s3], s1 is dropped, c1 and s2 stay
        // in place, and the next loop appends s3, giving [c1, s2, s3].
        for (const auto &id : s.actionOrder)
            if (newTimes.contains(id) || !oldTimes.contains(id))
                order << id;
        for (const auto &id : newTimes)
            if (!order.contains(id))
                order << id;
        s.schedules = schedules;
        s.actionOrder = order;
    });
    saveCurrentProfile();
}

void ProfileService::toggleScheduleLock(const QString &scheduleId) {
    m_store.setState([&](State &s) {
        for (auto &sc : s.schedules)
            if (sc.id == scheduleId)
                sc.locked = !sc.locked.value_or(false);
    });
    saveCurrentProfile();
}

void ProfileService::removeCurrentProfile() {
    // The state keeps its deck, so a later saveCurrentProfile before the restart would store the
    // profile again.
    m_config.removeModelProfile(m_store.state().currentModelId);
}

Json ProfileService::avatar(const QString &modelId) const { return m_config.getAvatar(modelId); }

bool ProfileService::putAvatar(const QString &modelId, const Json &record) {
    return m_config.putAvatar(modelId, record);
}

} // namespace kumopad
