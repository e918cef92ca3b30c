/*
 * Relays store changes to QML: the setting list expands into one test per field inside a single
 * subscription, so one store update can emit several signals.
 */
#include "views/settingsobject.h"

namespace kumopad {

SettingsObject::SettingsObject(Services &services, QObject *parent)
    : QObject(parent), m_store(services.store()), m_services(services) {
    m_subscription = m_store.subscribe([this](const State &, const State &, Fields changed) {
#define KUMOPAD_SETTING_NOTIFY(member, Bit, Type, fallback, nullable)                              \
    if (changed.testFlag(Field::Bit))                                                              \
        Q_EMIT member##Changed();
        KUMOPAD_SETTINGS(KUMOPAD_SETTING_NOTIFY)
#undef KUMOPAD_SETTING_NOTIFY
    });
}

} // namespace kumopad
