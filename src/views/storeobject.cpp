#include "views/storeobject.h"

#include "views/accessiblecontrols.h"

#include "dialogs/jsonvariant.h"
#include "engine/schedulerunner.h"
#include "resources/qml/themeobject.h"
#include "resources/texts.h"
#include "views/firefeedback.h"
#include "views/reducedmotion.h"
#include "views/uicontext.h"

#include <QPointer>
#include <QQmlEngine>

namespace kumopad {

StoreObject::StoreObject(Services &services, Engine &engine, QObject *parent)
    : QObject(parent), m_store(services.store()), m_services(services), m_engine(engine),
      m_settings(services), m_reducedMotion(platformPrefersReducedMotion()) {
    installAccessibleControls();
    applyTheme();
    // The desktop's answer may come after the first frames; a value set meanwhile stands.
    readPlatformReducedMotion(this, [this](bool reduced) {
        if (!m_reducedMotionSet)
            applyReducedMotion(reduced);
    });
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
    m_reducedMotionSet = true;
    applyReducedMotion(on);
}

void StoreObject::applyReducedMotion(bool on) {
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
    const FireOutcome outcome = co_await m_engine.hotkeys().triggerHotkey(id);
    if (self)
        self->showOutcome(QStringLiteral("hotkey"), id, outcome);
}

void StoreObject::toggleCombo(const QString &id) {
    // The refusal is decided before anything is sent; what the combo's requests bring back is
    // not shown.
    if (const auto refused = comboRefusal(m_store.state(), id)) {
        showOutcome(QStringLiteral("combo"), id, *refused);
        return;
    }
    m_engine.hotkeys().toggleCombo(id);
}

void StoreObject::triggerSchedule(const QString &id) {
    showOutcome(QStringLiteral("schedule"), id, m_engine.schedules().triggerSchedule(id));
}

void StoreObject::showOutcome(const QString &kind, const QString &id, FireOutcome outcome) {
    if (feedbackFor(outcome).shake)
        Q_EMIT refused(kind, id);
}

} // namespace kumopad
