/*
 * Edits the exclusive groups in two stages. The constructor copies the groups from the store, and
 * openGroup() or addGroup() puts one group into m_open, where renaming and ticking change that
 * value alone. saveGroup() merges it into the copy, and save() hands over the whole copy. The
 * store subscription follows the hotkeys, which make up the rows.
 */
#include "editors/groupeditor.h"

#include "base/ids.h"
#include "resources/icons.h"
#include "resources/texts.h"
#include "state/services.h"

namespace kumopad {

GroupEditor::GroupEditor(QObject *parent) : GroupEditor(EditorContext(), parent) {}

GroupEditor::GroupEditor(EditorContext context, QObject *parent)
    : QObject(parent), m_context(context), m_entries(std::make_unique<PickListModel>()) {
    if (AppStore *store = m_context.store()) {
        m_groups = store->state().exclusiveGroups;
        m_subscription = store->subscribe([this](const State &, const State &, Fields changed) {
            if (changed & Field::Hotkeys)
                refreshEntries();
        });
    }
    refreshEntries();
}

GroupEditor::~GroupEditor() = default;

QVariantList GroupEditor::groups() const {
    QVariantList out;
    for (const ExclusiveGroup &g : m_groups)
        out << QVariantMap{{"id", g.id}, {"name", g.name}, {"count", g.members.size()}};
    return out;
}

void GroupEditor::setGroupName(const QString &name) {
    if (!m_open || m_open->name == name)
        return;
    m_open->name = name;
    Q_EMIT groupNameChanged();
}

// Switches between the views: a group opens the group view, nullopt returns to the list and clears
// the marks. m_open is set before the signals because view(), groupName() and memberCount() are
// all derived from it.
void GroupEditor::show(const std::optional<ExclusiveGroup> &group) {
    m_open = group;
    m_entries->setMembers(m_open ? m_open->members : QStringList());
    Q_EMIT viewChanged();
    Q_EMIT groupNameChanged();
    Q_EMIT membersChanged();
}

void GroupEditor::openGroup(int row) {
    if (row >= 0 && row < m_groups.size())
        show(m_groups.at(row));
}

void GroupEditor::addGroup() {
    AppStore *store = m_context.store();
    if (!store)
        return;
    ExclusiveGroup g;
    g.id = makeRecordId(u'g', m_context.services()->clock());
    g.name = m_context.text(u"newGroupName");
    // The new group exists in m_open only, so cancelGroup() drops it, while saveGroup() appends it
    // as long as no group in the copy has its id.
    show(g);
}

void GroupEditor::removeGroup(int row) {
    if (row < 0 || row >= m_groups.size())
        return;
    m_groups.removeAt(row);
    Q_EMIT groupsChanged();
}

void GroupEditor::save() {
    if (AppStore *store = m_context.store())
        m_context.services()->profiles().setExclusiveGroups(m_groups);
}

void GroupEditor::toggleMember(const QString &hotkeyId) {
    if (!m_open)
        return;
    if (!m_open->members.removeOne(hotkeyId))
        m_open->members << hotkeyId;
    m_entries->setMembers(m_open->members);
    Q_EMIT membersChanged();
}

void GroupEditor::saveGroup() {
    if (!m_open)
        return;
    ExclusiveGroup g = *m_open;
    const QString trimmed = g.name.trimmed();
    g.name = trimmed.isEmpty() ? m_context.text(u"newGroupName") : trimmed;
    bool replaced = false;
    for (ExclusiveGroup &existing : m_groups)
        if (existing.id == g.id) {
            existing = g;
            replaced = true;
        }
    if (!replaced)
        m_groups << g;
    Q_EMIT groupsChanged();
    // Comes last so that the copy is complete and announced before the list view returns.
    show(std::nullopt);
}

void GroupEditor::cancelGroup() { show(std::nullopt); }

void GroupEditor::refreshEntries() {
    QList<PickListModel::Row> rows;
    if (AppStore *store = m_context.store())
        for (const HotkeyEntry &h : store->state().hotkeys)
            rows << PickListModel::Row{h.id, h.name, firstWord(h.name),
                                       h.icon.value_or(QString(icons::hotkeyIcon)), h.key};
    // Passing the open group's members keeps its ticks when the deck changes during editing; in
    // the list view nothing is ticked.
    m_entries->setRows(rows, m_open ? m_open->members : QStringList());
}

} // namespace kumopad
