#include "views/actionrows.h"

#include <QSet>

namespace kumopad {

namespace {
const QString kKey = QStringLiteral("key");
}

KeyedRowModel::KeyedRowModel(QByteArrayList roles, QObject *parent)
    : QAbstractListModel(parent), m_roles(std::move(roles)) {
    if (!m_roles.contains("key"))
        m_roles.prepend("key");
}

void KeyedRowModel::setRows(const QList<QVariantMap> &input) {
    // Keys must be unique for the matching below; a repeated key (only possible with damaged
    // data) gets a suffix so that both rows still show.
    QList<QVariantMap> next = input;
    QSet<QString> seen;
    for (auto &row : next) {
        QString key = row.value(kKey).toString();
        for (int n = 2; seen.contains(key); ++n)
            key = row.value(kKey).toString() + u'#' + QString::number(n);
        row.insert(kKey, key);
        seen.insert(key);
    }

    const int before = int(m_rows.size());
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        if (!seen.contains(m_rows[i].value(kKey).toString())) {
            beginRemoveRows({}, i, i);
            m_rows.removeAt(i);
            endRemoveRows();
        }
    }
    for (int i = 0; i < int(next.size()); ++i) {
        const QString key = next[i].value(kKey).toString();
        if (i >= int(m_rows.size()) || m_rows[i].value(kKey).toString() != key) {
            int from = -1;
            for (int j = i + 1; j < int(m_rows.size()); ++j)
                if (m_rows[j].value(kKey).toString() == key) {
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
        QList<int> changed;
        for (int r = 0; r < int(m_roles.size()); ++r) {
            const QString name = QString::fromLatin1(m_roles[r]);
            if (m_rows[i].value(name) != next[i].value(name))
                changed << Qt::UserRole + 1 + r;
        }
        if (!changed.isEmpty()) {
            m_rows[i] = next[i];
            const QModelIndex at = index(i);
            Q_EMIT dataChanged(at, at, changed);
        }
    }
    if (int(m_rows.size()) != before)
        Q_EMIT countChanged();
}

int KeyedRowModel::indexOfKey(const QString &key) const {
    for (int i = 0; i < int(m_rows.size()); ++i)
        if (m_rows[i].value(kKey).toString() == key)
            return i;
    return -1;
}

QVariantMap KeyedRowModel::rowOf(const QString &key) const {
    const int i = indexOfKey(key);
    return i < 0 ? QVariantMap() : m_rows[i];
}

QVariantMap KeyedRowModel::get(int row) const {
    return row >= 0 && row < int(m_rows.size()) ? m_rows[row] : QVariantMap();
}

int KeyedRowModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant KeyedRowModel::data(const QModelIndex &index, int role) const {
    const int r = role - Qt::UserRole - 1;
    if (!index.isValid() || index.row() >= int(m_rows.size()) || r < 0 || r >= int(m_roles.size()))
        return {};
    return m_rows[index.row()].value(QString::fromLatin1(m_roles[r]));
}

QHash<int, QByteArray> KeyedRowModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (int r = 0; r < int(m_roles.size()); ++r)
        names.insert(Qt::UserRole + 1 + r, m_roles[r]);
    return names;
}

} // namespace kumopad
