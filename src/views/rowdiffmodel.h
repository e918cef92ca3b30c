#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace kumopad {

// A list model that follows a new list of keyed rows with the smallest changes it can see: rows
// that left are removed, rows that arrived are inserted where they stand, rows that moved are
// moved, and rows whose shown values changed get dataChanged for just those roles. Delegates
// therefore keep their state (a drag, a shake, a marquee) across updates. Keys must be unique.
template <typename Row> class RowDiffModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }

protected:
    // `keyOf(row)` names a row; `changedRoles(old, now)` lists the roles whose values differ.
    template <typename KeyOf, typename ChangedRoles>
    void applyRows(const QList<Row> &next, KeyOf keyOf, ChangedRoles changedRoles) {
        QList<QString> keys;
        keys.reserve(next.size());
        for (const Row &row : next)
            keys.push_back(keyOf(row));
        for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
            if (!keys.contains(keyOf(m_rows[i]))) {
                beginRemoveRows({}, i, i);
                m_rows.removeAt(i);
                endRemoveRows();
            }
        }
        for (int i = 0; i < int(next.size()); ++i) {
            if (i >= int(m_rows.size()) || keyOf(m_rows[i]) != keys[i]) {
                int from = -1;
                for (int j = i + 1; j < int(m_rows.size()); ++j)
                    if (keyOf(m_rows[j]) == keys[i]) {
                        from = j;
                        break;
                    }
                if (from < 0) {
                    beginInsertRows({}, i, i);
                    m_rows.insert(i, next[i]);
                    endInsertRows();
                    continue;
                }
                beginMoveRows({}, from, from, {}, i);
                m_rows.move(from, i);
                endMoveRows();
            }
            const QList<int> changed = changedRoles(m_rows[i], next[i]);
            m_rows[i] = next[i];
            if (!changed.isEmpty()) {
                const QModelIndex at = index(i);
                Q_EMIT dataChanged(at, at, changed);
            }
        }
    }

    QList<Row> m_rows;
};

} // namespace kumopad
