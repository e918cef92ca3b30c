/*
 * Holds an editable copy of one combo and stores it only through save(). Construction and
 * setRequest() both end in open(), which resets the fields, rebuilds the rows and announces the
 * properties. Edits then go through the setters, the mode switches and toggleMember(), and save()
 * turns the fields into either a new record or a partial update. Meanwhile a store subscription
 * keeps the tabs and rows in step with the deck without changing the chosen members.
 */
#include "editors/comboeditor.h"

#include "base/host.h"
#include "base/ids.h"
#include "dialogs/jsonvariant.h"
#include "resources/icons.h"
#include "state/services.h"
#include "views/imageutil.h"

namespace kumopad {

// A failure from the scaling is handed on unchanged; on success the returned URL only gets the
// prefix put in front.
Result<QString> pictureIcon(const QString &path) {
    const Result<QString> url = downscaleImage(path, kIconPictureSide);
    if (!url)
        return url;
    return Result<QString>::success(QStringLiteral("img:") + url.value());
}

ComboEditor::ComboEditor(QObject *parent) : ComboEditor(EditorContext(), parent) {}

ComboEditor::ComboEditor(EditorContext context, QObject *parent)
    : QObject(parent), m_context(context), m_entries(std::make_unique<PickListModel>()) {
    if (AppStore *store = m_context.store())
        // The member list shows the deck as it is now: which hotkeys are on, and their names.
        m_subscription = store->subscribe([this](const State &, const State &, Fields changed) {
            // A change of categories runs both branches, so the tab list and the rows filtered by
            // tab are refreshed together.
            if (changed & Field::Categories)
                Q_EMIT tabsChanged();
            if (changed & (Field::Hotkeys | Field::Categories))
                refreshEntries();
        });
    open(std::nullopt);
}

ComboEditor::~ComboEditor() { *m_alive = false; }

void ComboEditor::setRequest(const QVariant &request) {
    m_request = request;
    const Json req = variantToJson(request);
    const Json *target = member(req, "target");
    if (!target || !target->is_object()) {
        open(std::nullopt);
        return;
    }
    // The stored record keeps members this editor does not know; the request's copy is the
    // fallback for a combo that is gone meanwhile.
    Combo combo = Combo::fromJson(*target);
    if (AppStore *store = m_context.store())
        if (const Combo *stored = store->state().combo(combo.id))
            combo = *stored;
    open(combo);
}

// m_target decides what save() does later: empty adds a new combo, set updates that id. The
// members are all assigned before the first signal, so a handler that reads several properties
// sees one combo and not a mix of the old and the new.
void ComboEditor::open(const std::optional<Combo> &target) {
    m_target = target;
    m_name = target ? target->name : m_context.text(u"newComboName");
    m_mode = target ? target->mode : QStringLiteral("toggle");
    m_members = target ? target->members : QStringList();
    m_icon = target ? target->icon : QString(icons::comboIcon);
    m_tab = QStringLiteral("all");
    // Reads m_mode, m_tab and m_members, so it has to come after their assignment.
    refreshEntries();
    Q_EMIT opened();
    Q_EMIT nameChanged();
    Q_EMIT iconChanged();
    Q_EMIT membersChanged();
    Q_EMIT tabChanged();
    Q_EMIT tabsChanged();
}

void ComboEditor::setName(const QString &name) {
    if (name == m_name)
        return;
    m_name = name;
    Q_EMIT nameChanged();
}

void ComboEditor::setIcon(const QString &icon) {
    if (icon == m_icon)
        return;
    m_icon = icon;
    Q_EMIT iconChanged();
}

void ComboEditor::setTab(const QString &tab) {
    if (tab == m_tab)
        return;
    m_tab = tab;
    Q_EMIT tabChanged();
    refreshEntries();
}

// Built afresh on each read; without a store the list still holds the "all" tab.
QVariantList ComboEditor::tabs() const {
    QVariantList out{
        QVariantMap{{"id", QStringLiteral("all")}, {"name", m_context.text(u"tabAll")}}};
    if (AppStore *store = m_context.store())
        for (const Category &c : store->state().categories)
            out << QVariantMap{{"id", c.id}, {"name", c.name}};
    return out;
}

void ComboEditor::chooseSnapshot() {
    QStringList on;
    if (AppStore *store = m_context.store())
        for (const HotkeyEntry &h : store->state().hotkeys)
            if (h.enabled)
                on << h.id;
    m_mode = QStringLiteral("snapshot");
    m_members = on;
    Q_EMIT membersChanged();
    // The mode decides which rows are listed and not only which are ticked, since snapshot mode
    // hides hotkeys that are off; updating the marks alone would not be enough.
    refreshEntries();
}

void ComboEditor::chooseToggle() {
    if (m_mode == QLatin1String("toggle"))
        return;
    m_mode = QStringLiteral("toggle");
    m_members.clear();
    Q_EMIT membersChanged();
    refreshEntries();
}

void ComboEditor::toggleMember(const QString &hotkeyId) {
    // removeOne() reports whether it found the id, so one call both tests and removes. A newly
    // ticked id goes to the end of the list, whatever its place in the deck.
    if (!m_members.removeOne(hotkeyId))
        m_members << hotkeyId;
    // The set of rows does not depend on the members, so the marks can be updated without
    // rebuilding the list.
    m_entries->setMembers(m_members);
    Q_EMIT membersChanged();
}

// Starts the coroutine and returns without waiting for it; the icon changes later, once the
// chooser has delivered a path.
void ComboEditor::upload() { chooseAndApply(); }

QCoro::Task<> ComboEditor::chooseAndApply() {
    Host *host = m_context.host();
    if (!host)
        co_return;
    // The coroutine keeps its own share of the flag, because `this` may be destroyed during the
    // wait and m_alive could then no longer be read. The destructor sets the shared value to
    // false.
    const std::shared_ptr<bool> alive = m_alive;
    const QList<Host::FileFilter> pictures = {
        Host::FileFilter{QStringLiteral("PNG, JPEG, GIF, BMP, WebP"),
                         {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                          QStringLiteral("gif"), QStringLiteral("bmp"), QStringLiteral("webp")}}};
    const std::optional<QString> path = co_await host->chooseOpenFile(pictures);
    // No chosen path, or an editor destroyed in the meantime, ends the coroutine before it touches
    // a member.
    if (*alive && path)
        applyPicture(*path);
}

bool ComboEditor::applyPicture(const QString &path) {
    const Result<QString> icon = pictureIcon(path);
    if (!icon) {
        if (Host *host = m_context.host())
            host->showMessage(m_context.text(u"uploadFailed"));
        return false;
    }
    setIcon(icon.value());
    return true;
}

void ComboEditor::save() {
    AppStore *store = m_context.store();
    if (!store)
        return;
    if (!m_target) {
        Combo combo;
        combo.id = makeRecordId(u'c', m_context.services()->clock());
        combo.name = m_name; // as typed: a name may be empty
        combo.mode = m_mode;
        combo.members = m_members;
        combo.active = false;
        combo.icon = m_icon;
        m_context.services()->profiles().addCombo(combo);
        return;
    }
    // Only what this dialog edits: `active` and `locked` stay as the combo has them now, so a
    // combo switched while the dialog was open is not switched back by saving its definition.
    Json fields = Json::object();
    fields["id"] = toStd(m_target->id);
    fields["name"] = toStd(m_name);
    fields["mode"] = toStd(m_mode);
    Json members = Json::array();
    for (const QString &id : m_members)
        members.push_back(toStd(id));
    fields["members"] = members;
    fields["icon"] = toStd(m_icon);
    m_context.services()->profiles().updateCombo(m_target->id, fields);
}

// Both filters apply together: snapshot mode drops hotkeys that are off, and a tab other than
// "all" keeps only its own category. In snapshot mode on tab c1, an enabled hotkey of c2 is left
// out, and so is a disabled one of c1. Filtering affects the rows only: members that are out of
// view stay in m_members and are saved. Without a store the list becomes empty.
void ComboEditor::refreshEntries() {
    QList<PickListModel::Row> rows;
    const bool snapshot = m_mode == QLatin1String("snapshot");
    const bool all = m_tab == QLatin1String("all");
    if (AppStore *store = m_context.store())
        for (const HotkeyEntry &h : store->state().hotkeys) {
            if (snapshot && !h.enabled)
                continue;
            if (!all && h.cat != m_tab)
                continue;
            rows << PickListModel::Row{h.id, h.name, h.name,
                                       h.icon.value_or(QString(icons::hotkeyIcon)), h.key};
        }
    m_entries->setRows(rows, m_members);
}

} // namespace kumopad
