#pragma once

#include "editors/editorcontext.h"
#include "editors/picklistmodel.h"
#include "storage/records.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kumopad {

// The exclusive group editor: a copy of the model's groups (the list view) and, while one is
// open, that group's name and members (the group view). Groups saved in the group view go into
// the copy only; the list view's Save stores the copy.
class GroupEditor : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(GroupEditorModel)
    // "list" or "group".
    Q_PROPERTY(QString view READ view NOTIFY viewChanged)
    // {id, name, count} per group of the copy.
    Q_PROPERTY(QVariantList groups READ groups NOTIFY groupsChanged)
    Q_PROPERTY(QString groupName READ groupName WRITE setGroupName NOTIFY groupNameChanged)
    Q_PROPERTY(int memberCount READ memberCount NOTIFY membersChanged)
    // Every deck hotkey in deck order, labelled with the first word of its name.
    Q_PROPERTY(PickListModel *entries READ entries CONSTANT)

public:
    explicit GroupEditor(QObject *parent = nullptr);
    GroupEditor(EditorContext context, QObject *parent = nullptr);
    ~GroupEditor() override;

    QString view() const { return m_open ? QStringLiteral("group") : QStringLiteral("list"); }
    QVariantList groups() const;
    const QList<ExclusiveGroup> &copy() const { return m_groups; }
    QString groupName() const { return m_open ? m_open->name : QString(); }
    void setGroupName(const QString &name);
    int memberCount() const { return m_open ? int(m_open->members.size()) : 0; }
    PickListModel *entries() const { return m_entries.get(); }

    // List view.
    Q_INVOKABLE void openGroup(int row);
    // A new group: "g" and the time, the default name, no members.
    Q_INVOKABLE void addGroup();
    // Removes the group from the copy at once, without asking.
    Q_INVOKABLE void removeGroup(int row);
    // Stores the copy with setExclusiveGroups. The caller closes the dialog.
    Q_INVOKABLE void save();

    // Group view.
    Q_INVOKABLE void toggleMember(const QString &hotkeyId);
    // Puts the open group into the copy (replacing the one with its id, or appended) with its
    // name trimmed, or the default name when that leaves nothing; back to the list view.
    Q_INVOKABLE void saveGroup();
    // Back to the list view without keeping the group's changes.
    Q_INVOKABLE void cancelGroup();

Q_SIGNALS:
    void viewChanged();
    void groupsChanged();
    void groupNameChanged();
    void membersChanged();

private:
    void show(const std::optional<ExclusiveGroup> &group);
    void refreshEntries();

    EditorContext m_context;
    QList<ExclusiveGroup> m_groups;
    std::optional<ExclusiveGroup> m_open;
    std::unique_ptr<PickListModel> m_entries;
    std::shared_ptr<void> m_subscription;
};

} // namespace kumopad
