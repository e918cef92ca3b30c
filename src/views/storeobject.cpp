#include "views/storeobject.h"

#include "resources/qml/themeobject.h"
#include "resources/texts.h"
#include "views/reducedmotion.h"
#include "views/uicontext.h"

#include <QPointer>
#include <QQmlEngine>

namespace kumopad {

StoreObject::StoreObject(AppStore &store, Engine &engine, QObject *parent)
    : QObject(parent), m_store(store), m_engine(engine), m_settings(store),
      m_reducedMotion(platformPrefersReducedMotion()) {
    applyTheme();
    m_subscription = m_store.subscribe([this](const State &, const State &, Fields changed) {
        if (changed & (Field::Theme | Field::Accent))
            applyTheme();
        if (changed.testFlag(Field::SearchQuery))
            Q_EMIT searchQueryChanged();
        // The model name lives in the instances: a rename arrives with them.
        if (changed & (Field::CurrentModelId | Field::Instances))
            Q_EMIT currentModelNameChanged();
    });
}

StoreObject *StoreObject::create(QQmlEngine *, QJSEngine *) {
    // The application owns the object; QML must not delete it.
    StoreObject *instance = UiContext::current().storeObject;
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

// The Theme singleton follows the stored theme and accent from the first frame on.
void StoreObject::applyTheme() {
    ThemeObject *theme = ThemeObject::instance();
    theme->setTheme(m_store.state().theme);
    theme->setAccent(m_store.state().accent);
}

void StoreObject::setReducedMotion(bool on) {
    if (m_reducedMotion == on)
        return;
    m_reducedMotion = on;
    Q_EMIT reducedMotionChanged();
}

QString StoreObject::currentModelName() const {
    const State &s = m_store.state();
    if (!s.currentModelId)
        return {};
    for (const auto &inst : s.instances)
        if (inst.modelId == s.currentModelId && inst.modelName)
            return *inst.modelName;
    return {};
}

void StoreObject::triggerHotkey(const QString &id) { fireHotkey(id); }

QCoro::Task<> StoreObject::fireHotkey(QString id) {
    QPointer<StoreObject> self(this);
    const std::optional<bool> fired = co_await m_engine.hotkeys().triggerHotkey(id);
    if (self && fired != std::optional<bool>(true))
        Q_EMIT self->refused(QStringLiteral("hotkey"), id);
}

void StoreObject::toggleCombo(const QString &id) {
    const Combo *combo = m_store.state().combo(id);
    if (!combo || combo->locked.value_or(false)) {
        Q_EMIT refused(QStringLiteral("combo"), id);
        return;
    }
    m_engine.hotkeys().toggleCombo(id);
}

void StoreObject::triggerSchedule(const QString &id) {
    const State &s = m_store.state();
    const Schedule *found = nullptr;
    for (const auto &sc : s.schedules)
        if (sc.id == id)
            found = &sc;
    if (!found && s.permaLoop && s.permaLoop->id == id)
        found = &*s.permaLoop;
    if (!found || found->steps.isEmpty() || found->locked.value_or(false)) {
        Q_EMIT refused(QStringLiteral("schedule"), id);
        return;
    }
    m_engine.schedules().triggerSchedule(id);
}

} // namespace kumopad
