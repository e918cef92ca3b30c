#include "views/storeobject.h"

#include "resources/texts.h"

#include <QPointer>
#include <QQmlEngine>

namespace kumopad {

namespace {
QPointer<StoreObject> g_instance;

QVariant optionalString(const std::optional<QString> &s) { return s ? QVariant(*s) : QVariant(); }
} // namespace

StoreObject::StoreObject(AppStore &store, QObject *parent) : QObject(parent), m_store(store) {
    m_subscription = m_store.subscribe(
        [this](const State &, const State &, Fields changed) { notify(changed); });
}

StoreObject *StoreObject::create(QQmlEngine *, QJSEngine *) {
    // The application owns the object; QML must not delete it.
    QJSEngine::setObjectOwnership(g_instance, QJSEngine::CppOwnership);
    return g_instance;
}

void StoreObject::setInstance(StoreObject *instance) { g_instance = instance; }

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
                                  {"status", inst.status},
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

} // namespace kumopad
