#pragma once

#include "engine/engine.h"
#include "state/services.h"
#include "views/settingsobject.h"

#include <QObject>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

namespace kumopad {

// The state container as QML sees it, created by the host and handed to QML as the `Store`
// singleton: the settings as a typed sub-object, the few state fields the views read directly,
// each notifying only when its own field changed, and the actions they call.
class StoreObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Store)
    QML_SINGLETON
    QML_UNCREATABLE("created by the application")

    Q_PROPERTY(kumopad::SettingsObject *settings READ settings CONSTANT)
    Q_PROPERTY(QString currentModelName READ currentModelName NOTIFY currentModelNameChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY searchQueryChanged)
    // Live aside and shared: the platform's reduced-motion preference (animations are skipped
    // while it is set); tests may override it.
    Q_PROPERTY(
        bool reducedMotion READ reducedMotion WRITE setReducedMotion NOTIFY reducedMotionChanged)

public:
    StoreObject(Services &services, Engine &engine, QObject *parent = nullptr);

    AppStore &store() const { return m_store; }
    Services &services() const { return m_services; }
    Engine &engine() const { return m_engine; }
    SettingsObject *settings() { return &m_settings; }

    // QML obtains the instance the application put in the UiContext.
    static StoreObject *create(QQmlEngine *, QJSEngine *);

    QString currentModelName() const;
    QString searchQuery() const { return m_store.state().searchQuery; }
    bool reducedMotion() const { return m_reducedMotion; }
    void setReducedMotion(bool on);

    Q_INVOKABLE void setActiveTab(const QString &tab) { m_services.ui().setActiveTab(tab); }
    Q_INVOKABLE void setSearchQuery(const QString &q) { m_services.ui().setSearchQuery(q); }
    Q_INVOKABLE void toggleLock(const QString &id) { m_services.profiles().toggleLock(id); }
    // Called from the compact window's controller.
    void setCompactOpen(bool open) { m_services.ui().setCompactOpen(open); }
    void setPinnedTop(bool on) { m_services.settings().setPinnedTop(on); }

    // Engine actions. A click that is refused or delivers nothing emits `refused` so the
    // clicked item can shake (see showOutcome).
    void triggerHotkey(const QString &id);
    void toggleCombo(const QString &id);
    void triggerSchedule(const QString &id);
    void stopSchedule(const QString &id) { m_engine.schedules().stopSchedule(id); }
    void resetAllExpressions() { m_engine.resetAllExpressions(); }
    // Emits `refused` for an outcome whose feedback shakes the clicked item.
    void showOutcome(const QString &kind, const QString &id, FireOutcome outcome);

Q_SIGNALS:
    void currentModelNameChanged();
    void searchQueryChanged();
    void reducedMotionChanged();
    // kind: "hotkey", "combo" or "schedule".
    void refused(const QString &kind, const QString &id);

private:
    void applyTheme();
    void applyReducedMotion(bool on);

    QCoro::Task<> fireHotkey(QString id);

    AppStore &m_store;
    Services &m_services;
    Engine &m_engine;
    SettingsObject m_settings;
    std::shared_ptr<void> m_subscription;
    bool m_reducedMotion;
    bool m_reducedMotionSet = false; // set through the property: the platform no longer decides
};

} // namespace kumopad
