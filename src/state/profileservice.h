#pragma once

#include "base/json.h"
#include "storage/records.h"

#include <QList>
#include <QString>

#include <optional>

namespace kumopad {

class AppStore;
class ConfigStore;

// The current model's profile: the deck and action edits, each saved as it is made, and the
// model's avatar record. Views change stored profiles and avatars only through here.
class ProfileService {
public:
    ProfileService(AppStore &store, ConfigStore &config);

    void togglePin(const QString &hotkeyId);
    void toggleLock(const QString &hotkeyId);
    // Copies the members present in `partial` (icon, cat, cooldown, autorevert, conditions) over
    // the hotkey; `icon` or `cat` given as null removes it.
    void setHotkeyMeta(const QString &hotkeyId, const Json &partial);
    void reorderPinned(const QString &moved, const QString &target);
    void reorderActions(const QString &moved, const QString &target);
    void reorderHotkeys(const QString &moved, const QString &target);
    void addCombo(const Combo &combo);
    // Copies the members present in `partial` (as the stored combo record names them).
    void updateCombo(const QString &comboId, const Json &partial);
    void removeCombo(const QString &comboId);
    void toggleComboLock(const QString &comboId);
    void setExclusiveGroups(const QList<ExclusiveGroup> &groups);
    void setSchedules(const QList<Schedule> &schedules);
    void toggleScheduleLock(const QString &scheduleId);
    void saveCurrentProfile();
    // Removes the stored profile of the current model (the caller restarts the interface).
    void removeCurrentProfile();

    // The stored profile of `modelId`, or an empty one; `stored` receives the raw record.
    ModelProfile storedProfile(const QString &modelId, std::optional<Json> *stored = nullptr) const;

    // The deck on screen shows this model's settings but not yet its own hotkey list (not
    // read yet, or the request failed): saves keep that model's stored deck settings.
    void setDeckAwaitsListOf(const std::optional<QString> &modelId) {
        m_deckAwaitsListOf = modelId;
    }

    // The avatar record of a model (an empty object when there is none); a refused write
    // returns false.
    Json avatar(const QString &modelId) const;
    bool putAvatar(const QString &modelId, const Json &record);

private:
    AppStore &m_store;
    ConfigStore &m_config;
    std::optional<QString> m_deckAwaitsListOf;
};

} // namespace kumopad
