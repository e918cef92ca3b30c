#pragma once

#include "engine/engine.h"
#include "store/appstore.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kumopad {

// The state container as QML sees it: one property per state field, each notifying only when
// its own field changed, and the actions as invokable methods. Created by the host and handed
// to QML as the `Store` singleton.
class StoreObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Store)
    QML_SINGLETON
    QML_UNCREATABLE("created by the application")

    Q_PROPERTY(QString theme READ theme NOTIFY themeChanged)
    Q_PROPERTY(QString accent READ accent NOTIFY accentChanged)
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)
    Q_PROPERTY(bool showBindings READ showBindings NOTIFY showBindingsChanged)
    Q_PROPERTY(bool pinnedTop READ pinnedTop NOTIFY pinnedTopChanged)
    Q_PROPERTY(QString hotkeyView READ hotkeyView NOTIFY hotkeyViewChanged)
    Q_PROPERTY(QString comboView READ comboView NOTIFY comboViewChanged)
    Q_PROPERTY(QVariantList instances READ instances NOTIFY instancesChanged)
    Q_PROPERTY(QString currentModelId READ currentModelId NOTIFY currentModelIdChanged)
    Q_PROPERTY(QString currentModelName READ currentModelName NOTIFY currentModelIdChanged)
    Q_PROPERTY(QString currentModelIcon READ currentModelIcon NOTIFY currentModelIconChanged)
    Q_PROPERTY(QVariantList categories READ categories NOTIFY categoriesChanged)
    Q_PROPERTY(QVariantList hotkeys READ hotkeys NOTIFY hotkeysChanged)
    Q_PROPERTY(QString activeTab READ activeTab NOTIFY activeTabChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(bool compactOpen READ compactOpen NOTIFY compactOpenChanged)
    Q_PROPERTY(bool scanning READ scanning NOTIFY scanningChanged)
    Q_PROPERTY(QStringList runningSchedules READ runningSchedules NOTIFY runningSchedulesChanged)
    // Live aside and shared: the platform's reduced-motion preference (animations are skipped
    // while it is set); tests may override it.
    Q_PROPERTY(
        bool reducedMotion READ reducedMotion WRITE setReducedMotion NOTIFY reducedMotionChanged)
    // Menus and dialogs: the open requests as plain maps (null when closed).
    Q_PROPERTY(QVariant dialog READ dialog NOTIFY dialogChanged)
    Q_PROPERTY(QVariant ctxMenu READ ctxMenu NOTIFY ctxMenuChanged)
    Q_PROPERTY(QVariant gearMenu READ gearMenu NOTIFY gearMenuChanged)

public:
    StoreObject(AppStore &store, Engine &engine, QObject *parent = nullptr);

    AppStore &store() const { return m_store; }
    Engine &engine() const { return m_engine; }

    // QML obtains the instance the application put in the UiContext.
    static StoreObject *create(QQmlEngine *, QJSEngine *);

    QString theme() const { return m_store.state().theme; }
    QString accent() const { return m_store.state().accent; }
    QString language() const { return m_store.state().language; }
    bool showBindings() const { return m_store.state().showBindings; }
    bool pinnedTop() const { return m_store.state().pinnedTop; }
    QString hotkeyView() const { return m_store.state().hotkeyView; }
    QString comboView() const { return m_store.state().comboView; }
    QVariantList instances() const;
    QString currentModelId() const { return m_store.state().currentModelId.value_or(QString()); }
    QString currentModelName() const;
    QString currentModelIcon() const { return m_store.state().currentModelIcon; }
    QVariantList categories() const;
    QVariantList hotkeys() const;
    QString activeTab() const { return m_store.state().activeTab; }
    QString searchQuery() const { return m_store.state().searchQuery; }
    bool compactOpen() const { return m_store.state().compactOpen; }
    bool scanning() const { return m_store.state().scanning; }
    QStringList runningSchedules() const { return m_store.state().runningSchedules; }
    bool reducedMotion() const { return m_reducedMotion; }
    void setReducedMotion(bool on);

    Q_INVOKABLE void setTheme(const QString &theme) { m_store.setTheme(theme); }
    Q_INVOKABLE void setAccent(const QString &accent) { m_store.setAccent(accent); }
    Q_INVOKABLE void setLanguage(const QString &language) { m_store.setLanguage(language); }
    Q_INVOKABLE void setShowBindings(bool on) { m_store.setShowBindings(on); }
    Q_INVOKABLE void setPinnedTop(bool on) { m_store.setPinnedTop(on); }
    Q_INVOKABLE void setHotkeyView(const QString &v) { m_store.setHotkeyView(v); }
    Q_INVOKABLE void setComboView(const QString &v) { m_store.setComboView(v); }
    Q_INVOKABLE void setActiveTab(const QString &tab) { m_store.setActiveTab(tab); }
    Q_INVOKABLE void setSearchQuery(const QString &q) { m_store.setSearchQuery(q); }
    Q_INVOKABLE void setCompactOpen(bool open) { m_store.setCompactOpen(open); }
    Q_INVOKABLE void togglePin(const QString &id) { m_store.togglePin(id); }
    Q_INVOKABLE void toggleLock(const QString &id) { m_store.toggleLock(id); }
    Q_INVOKABLE void reloadInstances() { m_store.reloadInstances(); }
    Q_INVOKABLE void removeInstance(const QString &id) { m_store.removeInstance(id); }
    // Adds an instance for the port typed in the instances card; the label is `portLabel`, a
    // space and the port, in the current language. Returns false (and adds nothing) for a port
    // outside 1-65535 or one that is already configured.
    Q_INVOKABLE bool addInstance(int port);

    // Engine actions. A click that is refused or delivers nothing emits `refused` so the
    // clicked item can shake (see showOutcome).
    Q_INVOKABLE void triggerHotkey(const QString &id);
    Q_INVOKABLE void toggleCombo(const QString &id);
    Q_INVOKABLE void triggerSchedule(const QString &id);
    Q_INVOKABLE void stopSchedule(const QString &id) { m_engine.schedules().stopSchedule(id); }
    Q_INVOKABLE void startPermaLoop() { m_engine.schedules().startPermaLoop(); }
    Q_INVOKABLE void stopPermaLoop() { m_engine.schedules().stopPermaLoop(); }
    Q_INVOKABLE void startScan() { m_engine.scanner().startScan(); }
    Q_INVOKABLE void setScanning(bool on) { m_engine.scanner().setScanning(on); }
    Q_INVOKABLE void resetAllExpressions() { m_engine.resetAllExpressions(); }
    // Emits `refused` for an outcome whose feedback shakes the clicked item.
    void showOutcome(const QString &kind, const QString &id, FireOutcome outcome);

    // Menus and dialogs. A request is a JavaScript object such as {type: "icon", target: hotkey,
    // kind: "hotkey"}; null (or undefined) closes.
    QVariant dialog() const;
    QVariant ctxMenu() const;
    QVariant gearMenu() const;
    Q_INVOKABLE void setDialog(const QVariant &request);
    Q_INVOKABLE void setCtxMenu(const QVariant &request);
    Q_INVOKABLE void setGearMenu(const QVariant &request);

Q_SIGNALS:
    void themeChanged();
    void accentChanged();
    void languageChanged();
    void showBindingsChanged();
    void pinnedTopChanged();
    void hotkeyViewChanged();
    void comboViewChanged();
    void instancesChanged();
    void currentModelIdChanged();
    void currentModelIconChanged();
    void categoriesChanged();
    void hotkeysChanged();
    void activeTabChanged();
    void searchQueryChanged();
    void compactOpenChanged();
    void scanningChanged();
    void runningSchedulesChanged();
    void reducedMotionChanged();
    void dialogChanged();
    void ctxMenuChanged();
    void gearMenuChanged();
    // kind: "hotkey", "combo" or "schedule".
    void refused(const QString &kind, const QString &id);

private:
    void notify(Fields changed);
    void applyTheme();

    QCoro::Task<> fireHotkey(QString id);

    AppStore &m_store;
    Engine &m_engine;
    std::shared_ptr<void> m_subscription;
    bool m_reducedMotion;
};

} // namespace kumopad
