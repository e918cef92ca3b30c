#pragma once

#include "state/services.h"
#include "storage/settingslist.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kumopad {

// The global settings as QML sees them (`Store.settings`): one property per setting, each
// notifying only when its own field changed, writable through the settings service.
class SettingsObject : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

#define KUMOPAD_SETTING_PROPERTY(member, Bit, Type, fallback, nullable)                            \
    Q_PROPERTY(Type member READ member WRITE set##Bit NOTIFY member##Changed)
    KUMOPAD_SETTINGS(KUMOPAD_SETTING_PROPERTY)
#undef KUMOPAD_SETTING_PROPERTY

public:
    explicit SettingsObject(Services &services, QObject *parent = nullptr);

#define KUMOPAD_SETTING_ACCESSORS(member, Bit, Type, fallback, nullable)                           \
    Type member() const { return m_store.state().member; }                                         \
    Q_INVOKABLE void set##Bit(const Type &value) { m_services.settings().set##Bit(value); }
    KUMOPAD_SETTINGS(KUMOPAD_SETTING_ACCESSORS)
#undef KUMOPAD_SETTING_ACCESSORS

Q_SIGNALS:
#define KUMOPAD_SETTING_SIGNAL(member, Bit, Type, fallback, nullable) void member##Changed();
    KUMOPAD_SETTINGS(KUMOPAD_SETTING_SIGNAL)
#undef KUMOPAD_SETTING_SIGNAL

private:
    AppStore &m_store;
    Services &m_services;
    std::shared_ptr<void> m_subscription;
};

} // namespace kumopad
