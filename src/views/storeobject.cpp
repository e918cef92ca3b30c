#include "views/storeobject.h"

#include "dialogs/jsonvariant.h"
#include "resources/qml/themeobject.h"
#include "resources/texts.h"
#include "views/reducedmotion.h"
#include "views/uicontext.h"

#include <QPointer>
#include <QQmlEngine>

namespace kumopad {

namespace {

QVariant optionalString(const std::optional<QString> &s) { return s ? QVariant(*s) : QVariant(); }
} // namespace

StoreObject::StoreObject(AppStore &store, Engine &engine, QObject *parent)
    : QObject(parent), m_store(store), m_engine(engine),
      m_reducedMotion(platformPrefersReducedMotion()) {
    applyTheme();
    m_subscription = m_store.subscribe([this](const State &, const State &, Fields changed) {
        if (changed & (Field::Theme | Field::Accent))
            applyTheme();
        notify(changed);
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

void StoreObject::notify(Fields changed) {
    const std::pair<Field, void (StoreObject::*)()> map[] = {
        {Field::Theme, &StoreObject::themeChanged},
        {Field::Accent, &StoreObject::accentChanged},
        {Field::Language, &StoreObject::languageChanged},
        {Field::ShowBindings, &StoreObject::showBindingsChanged},
        {Field::PinnedTop, &StoreObject::pinnedTopChanged},
        {Field::HotkeyView, &StoreObject::hotkeyViewChanged},
        {Field::ComboView, &StoreObject::comboViewChanged},
        {Field::Instances, &StoreObject::instancesChanged},
        {Field::CurrentModelId, &StoreObject::currentModelIdChanged},
        {Field::CurrentModelIcon, &StoreObject::currentModelIconChanged},
        {Field::Categories, &StoreObject::categoriesChanged},
        {Field::Hotkeys, &StoreObject::hotkeysChanged},
        {Field::ActiveTab, &StoreObject::activeTabChanged},
        {Field::SearchQuery, &StoreObject::searchQueryChanged},
        {Field::CompactOpen, &StoreObject::compactOpenChanged},
        {Field::Scanning, &StoreObject::scanningChanged},
        {Field::RunningSchedules, &StoreObject::runningSchedulesChanged},
        {Field::Dialog, &StoreObject::dialogChanged},
        {Field::CtxMenu, &StoreObject::ctxMenuChanged},
        {Field::GearMenu, &StoreObject::gearMenuChanged},
    };
    for (const auto &[field, signal] : map)
        if (changed.testFlag(field))
            (this->*signal)();
    // The model name lives in the instances: a rename arrives with them.
    if (changed.testFlag(Field::Instances) && !changed.testFlag(Field::CurrentModelId))
        Q_EMIT currentModelIdChanged();
}

QVariantList StoreObject::instances() const {
    QVariantList out;
    for (const auto &inst : m_store.state().instances)
        out.push_back(QVariantMap{{"id", inst.config.id},
                                  {"port", inst.config.port},
                                  {"label", inst.config.label},
                                  {"status", sessionStatusName(inst.status)},
                                  {"modelId", optionalString(inst.modelId)},
                                  {"modelName", optionalString(inst.modelName)},
                                  {"hotkeyCount", inst.hotkeys.size()}});
    return out;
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

QVariantList StoreObject::categories() const {
    QVariantList out;
    for (const auto &c : m_store.state().categories)
        out.push_back(
            QVariantMap{{"id", c.id}, {"name", c.name}, {"color", optionalString(c.color)}});
    return out;
}

QVariantList StoreObject::hotkeys() const {
    QVariantList out;
    for (const auto &h : m_store.state().hotkeys)
        out.push_back(QVariantMap{{"id", h.id},
                                  {"name", h.name},
                                  {"type", h.type},
                                  {"file", h.file},
                                  {"key", h.key},
                                  {"enabled", h.enabled},
                                  {"locked", h.locked},
                                  {"pinned", h.pinned},
                                  {"icon", optionalString(h.icon)},
                                  {"cat", optionalString(h.cat)}});
    return out;
}

bool StoreObject::addInstance(int port) {
    if (port < 1 || port > 65535 || m_store.state().instanceByPort(port))
        return false;
    m_store.addInstance(port, newInstanceLabel(m_store.translator().cur(), port));
    return true;
}

// Menus and dialogs.
QVariant StoreObject::dialog() const { return jsonToVariant(m_store.state().dialog); }
QVariant StoreObject::ctxMenu() const { return jsonToVariant(m_store.state().ctxMenu); }
QVariant StoreObject::gearMenu() const { return jsonToVariant(m_store.state().gearMenu); }
void StoreObject::setDialog(const QVariant &request) { m_store.setDialog(variantToJson(request)); }
void StoreObject::setCtxMenu(const QVariant &request) {
    m_store.setCtxMenu(variantToJson(request));
}
void StoreObject::setGearMenu(const QVariant &request) {
    m_store.setGearMenu(variantToJson(request));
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
