/*
 * Keeps a list of maps and shows each map's members to QML as roles, numbered by their place in
 * the role list. setRows() first makes the keys unique, then lets RowDiffModel's applyRows() turn
 * the old list into the new one, telling it how to read a key and which roles differ. data() and
 * roleNames() share the numbering used for those changed roles, so the three must stay in step.
 */
#include "views/actionrows.h"

#include <QSet>

namespace kumopad {

namespace {
const QString kKey = QStringLiteral("key");
}

KeyedRowModel::KeyedRowModel(QByteArrayList roles, QObject *parent)
    : RowDiffModel(parent), m_roles(std::move(roles)) {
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
        // The suffix is added to the original key: three rows "a" become "a", "a#2" and "a#3". If
        // "a#2" is already taken, the count moves on.
        for (int n = 2; seen.contains(key); ++n)
            key = row.value(kKey).toString() + u'#' + QString::number(n);
        row.insert(kKey, key);
        seen.insert(key);
    }

    const int before = int(m_rows.size());
    applyRows(
        next, [](const QVariantMap &row) { return row.value(kKey).toString(); },
        [this](const QVariantMap &old, const QVariantMap &now) {
            QList<int> changed;
            // Only members named in m_roles are compared, so a change in any other member is not
            // reported to views.
            for (int r = 0; r < int(m_roles.size()); ++r) {
                const QString name = QString::fromLatin1(m_roles[r]);
                if (old.value(name) != now.value(name))
                    changed << Qt::UserRole + 1 + r;
            }
            return changed;
        });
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

QVariant KeyedRowModel::data(const QModelIndex &index, int role) const {
    // Built-in roles such as Qt::DisplayRole give a negative index here and end in the empty
    // answer below.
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
