/*
 * Builds the rows of the context and gear menus and turns an activated entry id into calls on the
 * services. A context request goes from the store's ctxMenu through rebuild() into a cached list
 * for QML; activate() sends the chosen id back with that request, and closing the menu changes the
 * store, which leads to the next rebuild. The gear model caches no rows and reads the store on
 * each call. Both models take store and services from the UiContext in their constructors, so it
 * must be filled before they are made.
 */
#include "views/menumodel.h"

#include "dialogs/jsonvariant.h"
#include "host/configfiles.h"
#include "resources/texts.h"
#include "state/services.h"
#include "storage/configstore.h"
#include "views/uicontext.h"

#include <algorithm>

namespace kumopad {

namespace menus {

namespace {

// Makes a plain row whose text is given as a key, with `label` left empty. A caller that wants
// another kind of row overwrites `type` afterwards, as gearMenuEntries() does.
MenuEntry item(const char *id, const char *icon, const char *labelKey, bool danger = false) {
    return MenuEntry{QString::fromLatin1(id),
                     QStringLiteral("item"),
                     QString::fromLatin1(icon),
                     QString::fromLatin1(labelKey),
                     QString(),
                     danger,
                     false};
}
MenuEntry divider() {
    MenuEntry e;
    e.type = QStringLiteral("divider");
    return e;
}

// Lock entries show what a click will do: an open padlock to unlock, a closed one to lock.
MenuEntry lockEntry(bool locked) {
    // Both states keep the id "lock", because activation toggles; only the icon and the label
    // differ.
    return locked ? item("lock", "unlocked", "unlock") : item("lock", "locked", "lock");
}

// A missing target and a missing id both come out as an empty string, so one isEmpty() check
// covers the two cases.
QString targetId(const Json &request) {
    const Json *target = member(request, "target");
    return target ? toQt(stringMember(*target, "id").value_or(std::string())) : QString();
}

bool targetFlag(const Json &request, const char *flag) {
    const Json *target = member(request, "target");
    return target && boolMember(*target, flag);
}

// Shared by the code that builds group rows and the code that activates them. For a group "g1" the
// entry id is "group:g1", and cutting off the prefix gives "g1" back.
const QString kGroupPrefix = QStringLiteral("group:");

} // namespace

// A coroutine of its own rather than then() on a temporary task, which must outlive the flow.
QCoro::Task<> importAndRestart(Host &host, ConfigStore &config, ImportMessages messages) {
    // Awaited into a local: g++ 12 mishandles a co_await inside an if condition.
    const bool imported = co_await importConfig(host, config, std::move(messages));
    // The coroutine holds `host` and `config` by reference across the wait, so both must outlive
    // the import; `messages` is its own value.
    if (imported)
        UiContext::restart();
}

QList<MenuEntry> contextMenuEntries(const Json &request, const QList<ExclusiveGroup> &groups) {
    const QString kind = toQt(stringMember(request, "kind").value_or(std::string()));
    const QString id = targetId(request);
    // ContextMenuModel::isOpen() takes an empty list as closed, so a request without a target id
    // shows no menu at all.
    if (id.isEmpty())
        return {};
    if (kind == QLatin1String("hotkey")) {
        const bool pinned = targetFlag(request, "pinned");
        // activateContextEntry() matches these ids as strings. A new row needs a branch there too,
        // or clicking it merely closes the menu.
        QList<MenuEntry> out{
            item("changeIcon", "droplet", "editIconItem"),
            divider(),
            pinned ? item("pin", "pin", "unpin") : item("pin", "pin", "pinTop"),
            lockEntry(targetFlag(request, "locked")),
            divider(),
            item("cooldown", "snooze", "cooldownItem"),
            item("conditions", "plug", "conditionsItem"),
            item("autorevert", "reload", "autoRevertItem"),
        };
        // The groups, then the way to create and rename them: without that entry the first group
        // could only come from an imported profile.
        out << divider();
        // The box is ticked when this hotkey is a member. The row carries the group's id, not its
        // name, so two groups of the same name can still be told apart.
        for (const ExclusiveGroup &g : groups)
            out << MenuEntry{
                kGroupPrefix + g.id,   QStringLiteral("check"), QString(), QString(), g.name, false,
                g.members.contains(id)};
        out << item("groups", "o-layers", "comboHotkeysT");
        return out;
    }
    // The id here is "unpin", while a hotkey's own menu uses "pin" in both states; both end in
    // togglePin().
    if (kind == QLatin1String("pin"))
        return {item("unpin", "pin", "unpin")};
    if (kind == QLatin1String("combo"))
        return {item("edit", "pencil", "editComboItem"), lockEntry(targetFlag(request, "locked")),
                divider(), item("delete", "trash", "delete", true)};
    if (kind == QLatin1String("schedule"))
        return {item("edit", "pencil", "editSched"), lockEntry(targetFlag(request, "locked")),
                divider(), item("delete", "trash", "delete", true)};
    return {};
}

// The switch and the language row start as plain items and then get their own type. Only the
// switch carries state in its entry; the choices of the language row come from
// GearMenuModel::languages().
QList<MenuEntry> gearMenuEntries(bool showBindings) {
    MenuEntry bindings = item("bindings", "check", "showBindings");
    bindings.type = QStringLiteral("switch");
    bindings.checked = showBindings;
    MenuEntry language = item("language", "globe", "language");
    language.type = QStringLiteral("language");
    return {language,
            divider(),
            item("accent", "droplet", "accentMenu"),
            divider(),
            bindings,
            divider(),
            item("export", "upload", "exportCfg"),
            item("import", "download", "importCfg"),
            item("clearAll", "trash", "clearAll", true),
            divider(),
            item("feedback", "o-bulb", "feedbackHelp")};
}

// Horizontally the menu flips to the other side of the point, vertically it only slides. With a
// 200 x 300 menu in a 1000 x 700 view, asked for at (900, 650): 900 + 200 exceeds 992, so x
// becomes 700, and y is cut to 700 - 8 - 300 = 392.
QPointF placeContextMenu(QPointF pos, QSizeF menu, QSizeF view) {
    const double w = menu.width(), h = menu.height();
    double x = pos.x();
    if (x + w > view.width() - kScreenMargin)
        x = pos.x() - w;
    // The lower bound is applied last, so it wins when the menu doesn't fit: 200 wide in a view of
    // 150 gives an upper limit of -58, and x becomes 8. The left edge with the start of the labels
    // stays in view.
    x = std::max(kScreenMargin, std::min(x, view.width() - kScreenMargin - w));
    const double y = std::max(kScreenMargin, std::min(pos.y(), view.height() - kScreenMargin - h));
    return {x, y};
}

QList<ExclusiveGroup> toggledMembership(const QList<ExclusiveGroup> &groups, const QString &groupId,
                                        const QString &hotkeyId) {
    // Changes are made to a copy, so the caller's list, which may be the store's state, stays as
    // it was. An unknown group id returns the groups unchanged.
    QList<ExclusiveGroup> out = groups;
    for (ExclusiveGroup &g : out) {
        if (g.id != groupId)
            continue;
        // removeAll() also clears a hotkey that was listed twice, so one toggle is enough to take
        // it out.
        if (g.members.contains(hotkeyId))
            g.members.removeAll(hotkeyId);
        else
            g.members.append(hotkeyId);
    }
    return out;
}

// The kind is checked before the entry id, because the same id leads to different calls: "lock"
// goes to a hotkey, a combo or a schedule.
void activateContextEntry(Services &services, const Json &request, const QString &entryId) {
    const QString kind = toQt(stringMember(request, "kind").value_or(std::string()));
    const QString id = targetId(request);
    const Json target = request.value("target", Json::object());
    // Opens a dialog on the request's target. `withKind` adds the kind, which a dialog shared by
    // several kinds needs to tell what its target is.
    auto open = [&](const char *type, bool withKind) {
        Json dialog{{"type", type}, {"target", target}};
        if (withKind)
            dialog["kind"] = toStd(kind);
        services.ui().setDialog(dialog);
    };

    // For the cooldown, conditions and autorevert rows the entry id is also the dialog's type, so
    // renaming one means renaming the other. A group row toggles against the groups in the store
    // now, not those from when the menu opened, so changes made in between are kept.
    if (kind == QLatin1String("hotkey")) {
        if (entryId == QLatin1String("changeIcon"))
            open("icon", true);
        else if (entryId == QLatin1String("pin"))
            services.profiles().togglePin(id);
        else if (entryId == QLatin1String("lock"))
            services.profiles().toggleLock(id);
        else if (entryId == QLatin1String("cooldown") || entryId == QLatin1String("conditions") ||
                 entryId == QLatin1String("autorevert"))
            open(entryId.toLatin1().constData(), false);
        else if (entryId == QLatin1String("groups"))
            services.ui().setDialog(Json{{"type", "exclusive"}});
        else if (entryId.startsWith(kGroupPrefix))
            services.profiles().setExclusiveGroups(toggledMembership(
                services.store().state().exclusiveGroups, entryId.mid(kGroupPrefix.size()), id));
    } else if (kind == QLatin1String("pin")) {
        if (entryId == QLatin1String("unpin"))
            services.profiles().togglePin(id);
    } else if (kind == QLatin1String("combo") || kind == QLatin1String("schedule")) {
        const bool combo = kind == QLatin1String("combo");
        // A combo dialog receives the whole target, a schedule dialog only the id as `editId`.
        if (entryId == QLatin1String("edit")) {
            if (combo)
                open("combo", false);
            else
                services.ui().setDialog(Json{{"type", "schedule"}, {"editId", toStd(id)}});
        } else if (entryId == QLatin1String("lock")) {
            if (combo)
                services.profiles().toggleComboLock(id);
            else
                services.profiles().toggleScheduleLock(id);
        } else if (entryId == QLatin1String("delete")) {
            // Nothing is deleted here; the row only opens the confirmation, which gets the kind
            // because combos and schedules share it.
            open("confirmDelete", true);
        }
    }
    // Reached for an unknown kind or entry as well, since no branch above returns early.
    services.ui().setCtxMenu(nullptr);
}

// A field added to MenuEntry must be added here too, or QML will not see it.
QVariantList toVariantList(const QList<MenuEntry> &entries) {
    QVariantList out;
    for (const MenuEntry &e : entries)
        out << QVariantMap{{"id", e.id},          {"type", e.type},
                           {"icon", e.icon},      {"labelKey", e.labelKey},
                           {"label", e.label},    {"danger", e.danger},
                           {"checked", e.checked}};
    return out;
}

} // namespace menus

ContextMenuModel::ContextMenuModel(QObject *parent)
    : QObject(parent), m_store(UiContext::current().store),
      m_services(UiContext::current().services) {
    if (!m_store)
        return;
    m_subscription = m_store->subscribe([this](const State &, const State &, Fields changed) {
        if (changed.testFlag(Field::CtxMenu))
            rebuild();
    });
    // Covers a request that is already in the store when the model is created.
    rebuild();
}

ContextMenuModel::~ContextMenuModel() = default;

// Needs a store. All three members are replaced before the signal, because `open`, `entries` and
// `requestedPos` share it and must agree when QML reads them again.
void ContextMenuModel::rebuild() {
    m_request = m_store->state().ctxMenu;
    m_entries = menus::contextMenuEntries(m_request, m_store->state().exclusiveGroups);
    m_variantEntries = menus::toVariantList(m_entries);
    Q_EMIT requestChanged();
}

// A request without a position yields (0, 0), which place() then moves to the margin at (8, 8).
QPointF ContextMenuModel::requestedPos() const {
    const Json *pos = member(m_request, "pos");
    return pos ? QPointF(numberMember(*pos, "x"), numberMember(*pos, "y")) : QPointF();
}

QPointF ContextMenuModel::place(qreal menuWidth, qreal menuHeight, qreal viewWidth,
                                qreal viewHeight) const {
    return menus::placeContextMenu(requestedPos(), {menuWidth, menuHeight},
                                   {viewWidth, viewHeight});
}

void ContextMenuModel::activate(const QString &entryId) {
    // A click that arrives after the menu has closed finds no entries and is dropped.
    if (!m_store || !isOpen())
        return;
    // A copy: activating closes the menu, which replaces the request.
    const Json request = m_request;
    menus::activateContextEntry(*m_services, request, entryId);
}

// Leaves the members alone: the change of ctxMenu comes back through the subscription, and
// rebuild() empties them.
void ContextMenuModel::close() {
    if (m_store)
        m_services->ui().setCtxMenu(nullptr);
}

GearMenuModel::GearMenuModel(QObject *parent)
    : QObject(parent), m_store(UiContext::current().store),
      m_services(UiContext::current().services) {
    if (!m_store)
        return;
    // Two signals, so that opening or closing the menu does not make QML rebuild the rows, and a
    // new language does not touch the anchor.
    m_subscription = m_store->subscribe([this](const State &, const State &, Fields changed) {
        if (changed.testFlag(Field::GearMenu))
            Q_EMIT anchorChanged();
        if (changed & (Field::Language | Field::ShowBindings))
            Q_EMIT entriesChanged();
    });
}

GearMenuModel::~GearMenuModel() = default;

// One state value serves as both flag and position: null means closed, and anything else is the
// anchor.
bool GearMenuModel::isOpen() const { return m_store && !m_store->state().gearMenu.is_null(); }

QVariantMap GearMenuModel::anchor() const {
    return m_store ? jsonToVariant(m_store->state().gearMenu).toMap() : QVariantMap();
}

QVariantList GearMenuModel::entries() const {
    return menus::toVariantList(
        menus::gearMenuEntries(m_store ? m_store->state().showBindings : true));
}

// The state holds the language under the same name that languageNames() lists, so a plain
// comparison finds the active one.
QVariantList GearMenuModel::languages() const {
    const QString current = m_store ? m_store->state().language : QString();
    QVariantList out;
    for (const QString &name : languageNames())
        out << QVariantMap{{"name", name}, {"on", name == current}};
    return out;
}

// A host set in the UiContext takes precedence over the one in the services. It is looked up on
// each call, and is null only when neither is there.
Host *GearMenuModel::host() const {
    if (Host *h = UiContext::current().host)
        return h;
    return m_store ? &m_services->host() : nullptr;
}

void GearMenuModel::setLanguage(const QString &language) {
    // The menu stays open and follows the new language at once.
    if (m_store)
        m_services->settings().setLanguage(language);
}

// The language row has no branch here; its choices go through setLanguage().
void GearMenuModel::activate(const QString &entryId) {
    if (!m_store)
        return;
    if (entryId == QLatin1String("bindings")) {
        // Returns before close(), so the menu stays open and the switch can be seen to flip.
        m_services->settings().setShowBindings(!m_store->state().showBindings);
        return;
    }
    // Every other entry closes the menu before it does anything.
    close();
    if (entryId == QLatin1String("accent"))
        m_services->ui().setDialog(Json{{"type", "accent"}});
    else if (entryId == QLatin1String("clearAll"))
        m_services->ui().setDialog(Json{{"type", "clearAll"}});
    else if (entryId == QLatin1String("export"))
        runExport();
    else if (entryId == QLatin1String("import"))
        runImport();
    else if (entryId == QLatin1String("feedback")) {
        if (Host *h = host())
            h->openUrl(QString::fromLatin1(menus::kFeedbackUrl)); // failures are ignored
    }
}

void GearMenuModel::close() {
    if (m_store)
        m_services->ui().setGearMenu(nullptr);
}

void GearMenuModel::runExport() {
    Host *h = host();
    if (!h)
        return;
    // The failure text is looked up before the call, so it is in the language in use at the time
    // of the click.
    exportConfig(*h, m_services->configStore(), m_services->clock().wallMs(),
                 textIn(m_store->state().language, u"exportFailed"));
}

void GearMenuModel::runImport() {
    Host *h = host();
    if (!h)
        return;
    const Translator &t = m_services->translator();
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // task object.
    menus::importAndRestart(*h, m_services->configStore(),
                            ImportMessages{t.t(u"importFailed"), t.t(u"importNotStored")});
}

} // namespace kumopad
