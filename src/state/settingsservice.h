#pragma once

#include "state/state.h"
#include "storage/records.h"
#include "storage/settingslist.h"

#include <QStringList>

namespace kumopad {

class AppStore;
class ConfigStore;
class Host;
class Translator;

// The global settings: each setter sets its state field, applies the setting's effect and
// writes that one member of the stored record. The saved accent colours live here too.
class SettingsService {
public:
    SettingsService(AppStore &store, ConfigStore &config, Translator &translator, Host &host);

    // The settings of a stored record as state: copies every setting into `state`.
    static void applyTo(const ControllerConfig &config, State &state);

#define KUMOPAD_SETTING_SETTER(member, Bit, Type, fallback, nullable)                              \
    void set##Bit(const Type &value);
    KUMOPAD_SETTINGS(KUMOPAD_SETTING_SETTER)
#undef KUMOPAD_SETTING_SETTER

    void setScanConfig(const ScanConfig &config);

    // Sends the tray labels of the current language.
    void syncTrayLabels();

    // The accent colours the user saved, most recent first; saving writes the whole list.
    QStringList savedAccents() const;
    bool saveAccents(const QStringList &colours);

private:
    // What a setting does beyond its state field and stored member, before and after the
    // state changes: the language is handed to the translator first and relabels the tray.
    void beforeChange(Field field, const QString &value);
    void beforeChange(Field, bool) {}
    void afterChange(Field field);

    AppStore &m_store;
    ConfigStore &m_config;
    Translator &m_translator;
    Host &m_host;
};

} // namespace kumopad
