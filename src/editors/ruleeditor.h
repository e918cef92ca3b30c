#pragma once

#include "editors/editorcontext.h"
#include "storage/records.h"

#include <QAbstractListModel>
#include <QObject>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kumopad {

struct State;

// The conditions being edited, one row each. Rows change one at a time, so the other rows'
// selectors stay as they are.
class ConditionListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the conditions editor")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        HotkeyIdRole,
        StateRole,
        TargetValueRole, // the target selector's value: kind, ':', id
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return m_rows.size(); }
    const QList<Condition> &conditions() const { return m_rows; }
    void setConditions(const QList<Condition> &conditions);
    void append(const Condition &condition);
    void remove(int row);
    void replace(int row, const Condition &condition);

Q_SIGNALS:
    void countChanged();

private:
    QList<Condition> m_rows;
};

// The conditions selector's value for a target ("hotkey:<id>", "combo:<id>").
QString conditionTargetValue(const QString &kind, const QString &id);

// The rule dialogs of one hotkey: the seconds dialog (cooldown or auto-revert) and the conditions
// dialog. Each works on a copy taken when it opens; Save stores the one field it edits, "Clear
// current setting" clears all three rules of the hotkey.
class RuleEditor : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(RuleEditorModel)
    Q_PROPERTY(QVariant request READ request WRITE setRequest NOTIFY opened)
    // "cooldown", "autorevert" or "conditions": the request's type.
    Q_PROPERTY(QString kind READ kind NOTIFY opened)
    Q_PROPERTY(QString hotkeyId READ hotkeyId NOTIFY opened)
    Q_PROPERTY(double seconds READ seconds NOTIFY secondsChanged)
    Q_PROPERTY(ConditionListModel *conditions READ conditions CONSTANT)
    // The target selector: a header entry {header: true, label} before each group, then
    // {value, label} per hotkey (by name) and per combo (by name).
    Q_PROPERTY(QVariantList targetOptions READ targetOptions NOTIFY targetOptionsChanged)

public:
    explicit RuleEditor(QObject *parent = nullptr);
    RuleEditor(EditorContext context, QObject *parent = nullptr);
    ~RuleEditor() override;

    QVariant request() const { return m_request; }
    void setRequest(const QVariant &request);
    // Opens `kind` for the hotkey with that id as the deck shows it now.
    void open(const QString &kind, const QString &hotkeyId);

    QString kind() const { return m_kind; }
    QString hotkeyId() const { return m_hotkeyId; }
    double seconds() const { return m_seconds; }
    ConditionListModel *conditions() const { return m_conditions.get(); }
    QVariantList targetOptions() const;

    // The seconds field: any number is taken while typing (an empty field keeps the last value);
    // leaving it limits the value to 0–300 (text that is not a number gives 0), not rounded.
    Q_INVOKABLE void typedSeconds(const QString &text);
    Q_INVOKABLE double commitSeconds(const QString &text);

    // A condition on the deck's first hotkey (none on an empty deck), kind hotkey, state on.
    Q_INVOKABLE void addCondition();
    Q_INVOKABLE void removeCondition(int row);
    // `value` as the target selector gives it: kind and id together.
    Q_INVOKABLE void setConditionTarget(int row, const QString &value);
    Q_INVOKABLE void setConditionState(int row, const QString &state);

    // Stores the edited rule (cooldown, autorevert or conditions) of the hotkey.
    Q_INVOKABLE void save();
    // Cooldown 0, auto-revert 0 and no conditions, in one change.
    Q_INVOKABLE void resetRules();

Q_SIGNALS:
    void opened();
    void secondsChanged();
    void targetOptionsChanged();

private:
    void setSeconds(double v);

    EditorContext m_context;
    QVariant m_request;
    QString m_kind;
    QString m_hotkeyId;
    double m_seconds = 0;
    std::unique_ptr<ConditionListModel> m_conditions;
    std::shared_ptr<void> m_subscription;
};

} // namespace kumopad
