#pragma once

#include "views/rowdiffmodel.h"

#include <QByteArrayList>
#include <QList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace kumopad {

// A list model of plain rows (one map per row, one role per map member) that follows a new row
// list as RowDiffModel does. Rows are matched by their `key` member.
class KeyedRowModel : public RowDiffModel<QVariantMap> {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ rowCountProperty NOTIFY countChanged)

public:
    // `roles` names every member a row may carry; `key` must be among them.
    explicit KeyedRowModel(QByteArrayList roles, QObject *parent = nullptr);

    void setRows(const QList<QVariantMap> &rows);
    const QList<QVariantMap> &rows() const { return m_rows; }
    int indexOfKey(const QString &key) const;
    QVariantMap rowOf(const QString &key) const;
    // Rows are keyed; QML can ask for any row's values (for drag previews and tests).
    Q_INVOKABLE QVariantMap get(int row) const;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    int rowCountProperty() const { return int(m_rows.size()); }

    QByteArrayList m_roles;
};

} // namespace kumopad
