/*
 * Generates one setter per entry of the settings list and copies a stored record's settings into
 * the state. A generated setter runs in a fixed order: the before hook, the state change, the
 * merge into the stored record, then the after hook. Only the language gives the hooks something
 * to do.
 */
#include "state/settingsservice.h"

#include "base/host.h"
#include "resources/texts.h"
#include "state/appstore.h"
#include "storage/configstore.h"

namespace kumopad {

SettingsService::SettingsService(AppStore &store, ConfigStore &config, Translator &translator,
                                 Host &host)
    : m_store(store), m_config(config), m_translator(translator), m_host(host) {}

// Fields of `state` that are neither a listed setting nor scanConfig keep their values.
void SettingsService::applyTo(const ControllerConfig &config, State &state) {
#define KUMOPAD_SETTING_APPLY(member, Bit, Type, fallback, nullable) state.member = config.member;
    KUMOPAD_SETTINGS(KUMOPAD_SETTING_APPLY)
#undef KUMOPAD_SETTING_APPLY
    state.scanConfig = config.scanConfig;
}

#define KUMOPAD_SETTING_SETTER(member, Bit, Type, fallback, nullable)                              \
    void SettingsService::set##Bit(const Type &value) {                                            \
        beforeChange(Field::Bit, value);                                                           \
        m_store.setState([&](State &s) { s.member = value; });                                     \
        m_config.mergeConfig(Json{{#member, setting::toJson(value)}});                             \
        afterChange(Field::Bit);                                                                   \
    }
KUMOPAD_SETTINGS(KUMOPAD_SETTING_SETTER)
#undef KUMOPAD_SETTING_SETTER

void SettingsService::beforeChange(Field field, const QString &value) {
    // The translator switches before setState runs, so anything the state change triggers already
    // gets texts in the new language.
    if (field == Field::Language)
        m_translator.use(value);
}

void SettingsService::afterChange(Field field) {
    if (field == Field::Language)
        syncTrayLabels();
}

// The scan configuration is not in the settings list, so it needs its own setter; it passes
// through no hooks.
void SettingsService::setScanConfig(const ScanConfig &config) {
    m_store.setState([&](State &s) { s.scanConfig = config; });
    m_config.mergeConfig(Json{{"scanConfig", config.toJson()}});
}

void SettingsService::syncTrayLabels() {
    const Translator &t = m_translator;
    // A failed relabelling keeps the previous labels.
    (void)m_host.setTrayLabels(t.t(u"trayShow"), t.t(u"trayExpand"), t.t(u"trayQuit"));
}

QStringList SettingsService::savedAccents() const { return m_config.loadSavedAccents(); }

// False means the list was not written.
bool SettingsService::saveAccents(const QStringList &colours) {
    return m_config.saveSavedAccents(colours);
}

} // namespace kumopad
