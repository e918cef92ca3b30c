#pragma once

#include "base/result.h"
#include "editors/editorcontext.h"
#include "editors/picklistmodel.h"
#include "storage/records.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace kumopad {

// A picture file as a button icon: scaled to at most 128 px on its longer side, as
// "img:data:image/png;base64,…". Fails when the file cannot be read or is not a picture.
Result<QString> pictureIcon(const QString &path);

// The combo editor's working copy: name, icon, mode and members of a new or an existing combo,
// the member list as the current tab and mode show it, and saving. Nothing reaches the state
// before save(). QML creates one per open dialog and hands it the dialog request.
class ComboEditor : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ComboEditorModel)
    Q_PROPERTY(QVariant request READ request WRITE setRequest NOTIFY opened)
    Q_PROPERTY(bool isNew READ isNew NOTIFY opened)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString icon READ icon WRITE setIcon NOTIFY iconChanged)
    Q_PROPERTY(QString mode READ mode NOTIFY membersChanged)
    Q_PROPERTY(QStringList members READ members NOTIFY membersChanged)
    Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY tabChanged)
    // {id, name} per tab: "all" first, then one per category.
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY tabsChanged)
    Q_PROPERTY(PickListModel *entries READ entries CONSTANT)

public:
    explicit ComboEditor(QObject *parent = nullptr);
    ComboEditor(EditorContext context, QObject *parent = nullptr);
    ~ComboEditor() override;

    QVariant request() const { return m_request; }
    // Takes the working copy: from the request's target combo, or the defaults of a new one.
    void setRequest(const QVariant &request);
    void open(const std::optional<Combo> &target);

    bool isNew() const { return !m_target.has_value(); }
    QString name() const { return m_name; }
    void setName(const QString &name);
    QString icon() const { return m_icon; }
    void setIcon(const QString &icon);
    QString mode() const { return m_mode; }
    QStringList members() const { return m_members; }
    QString tab() const { return m_tab; }
    void setTab(const QString &tab);
    QVariantList tabs() const;
    PickListModel *entries() const { return m_entries.get(); }

    // The type switch. Snapshot captures the hotkeys that are on now (again on every choice);
    // Toggle leaves a snapshot with no members and does nothing when already in toggle mode.
    Q_INVOKABLE void chooseSnapshot();
    Q_INVOKABLE void chooseToggle();
    // Removes the hotkey from the members, or appends it.
    Q_INVOKABLE void toggleMember(const QString &hotkeyId);
    // The upload cell: the platform's chooser for a picture file, which then becomes the icon;
    // a file that cannot be read or decoded leaves the icon and says so in a message box.
    Q_INVOKABLE void upload();
    // A chosen file becomes the icon; false (icon unchanged, message shown) when it cannot be
    // read or decoded.
    bool applyPicture(const QString &path);
    // Adds the new combo or updates the target's edited fields. The caller closes the dialog.
    Q_INVOKABLE void save();

Q_SIGNALS:
    void opened();
    void nameChanged();
    void iconChanged();
    void membersChanged();
    void tabChanged();
    void tabsChanged();

private:
    void refreshEntries();
    QCoro::Task<> chooseAndApply();

    EditorContext m_context;
    QVariant m_request;
    std::optional<Combo> m_target;
    QString m_name;
    QString m_icon = QStringLiteral("link");
    QString m_mode = QStringLiteral("toggle");
    QStringList m_members;
    QString m_tab = QStringLiteral("all");
    std::unique_ptr<PickListModel> m_entries;
    std::shared_ptr<void> m_subscription;
    // A chooser still open when the dialog goes away finds this expired.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace kumopad
