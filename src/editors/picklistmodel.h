#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace kumopad {

// The hotkeys an editor lets the user tick (combo members, group members): one row per hotkey,
// with a check mark for the members. Ticking re-emits only the rows whose mark changed, and a
// new row list with the same ids only the rows that differ, so the list keeps its scroll
// position and focus while the user works through it.
class PickListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the editors")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,    // the full name (tooltip)
        LabelRole,   // what the row shows
        IconRole,    // icon value, the hotkey fallback when the hotkey has none
        KeyRole,     // binding text
        CheckedRole, // a member
    };
    Q_ENUM(Role)

    struct Row {
        QString id;
        QString name;
        QString label;
        QString icon;
        QString key;
        bool operator==(const Row &) const = default;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return m_rows.size(); }
    QStringList ids() const;
    // Replaces the rows; the check marks follow `members`.
    void setRows(const QList<Row> &rows, const QStringList &members);
    void setMembers(const QStringList &members);

Q_SIGNALS:
    void countChanged();

private:
    QList<Row> m_rows;
    QList<bool> m_checked;
};

} // namespace kumopad
