/*
 * Serves rows with check marks to a view and signals only what an update really changed. m_rows
 * and m_checked run in parallel: entry i of one belongs to entry i of the other. setRows()
 * compares the ids first; a difference resets the model, otherwise the changed rows are patched
 * and setMembers() settles the marks.
 */
#include "editors/picklistmodel.h"

namespace kumopad {

int PickListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PickListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &r = m_rows.at(index.row());
    switch (role) {
    case IdRole:
        return r.id;
    case NameRole:
        return r.name;
    case LabelRole:
        return r.label;
    case IconRole:
        return r.icon;
    case KeyRole:
        return r.key;
    case CheckedRole:
        return m_checked.at(index.row());
    default:
        return {};
    }
}

QHash<int, QByteArray> PickListModel::roleNames() const {
    return {{IdRole, "hotkeyId"}, {NameRole, "name"},   {LabelRole, "label"},
            {IconRole, "icon"},   {KeyRole, "keyText"}, {CheckedRole, "member"}};
}

QStringList PickListModel::ids() const {
    QStringList out;
    for (const Row &r : m_rows)
        out << r.id;
    return out;
}

void PickListModel::setRows(const QList<Row> &rows, const QStringList &members) {
    // Order counts as well as content: going from a, b to b, a differs at index 0 and therefore
    // resets the model.
    bool sameIds = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameIds && i < rows.size(); ++i)
        sameIds = rows[i].id == m_rows[i].id;
    if (!sameIds) {
        beginResetModel();
        m_rows = rows;
        // Rebuilt inside the reset, so that no view reads the two lists while their lengths
        // differ.
        m_checked.clear();
        for (const Row &r : m_rows)
            m_checked << members.contains(r.id);
        endResetModel();
        Q_EMIT countChanged();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i] == m_rows[i])
            continue;
        m_rows[i] = rows[i];
        // CheckedRole is left out because setMembers() reports changed marks itself.
        Q_EMIT dataChanged(index(int(i)), index(int(i)), {NameRole, LabelRole, IconRole, KeyRole});
    }
    setMembers(members);
}

void PickListModel::setMembers(const QStringList &members) {
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const bool on = members.contains(m_rows[i].id);
        if (on == m_checked[i])
            continue;
        m_checked[i] = on;
        Q_EMIT dataChanged(index(int(i)), index(int(i)), {CheckedRole});
    }
}

} // namespace kumopad
