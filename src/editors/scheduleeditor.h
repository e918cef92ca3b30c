#pragma once

#include "editors/editorcontext.h"
#include "editors/steplistmodel.h"
#include "storage/records.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kumopad {

struct State;

// Fills a step list's selectors: the deck's hotkeys in deck order, the combos in list order and
// the `offered` schedules, each by name.
void offerStepTargets(StepListModel &steps, const State &state, const QList<Schedule> &offered);

// The schedule ("cycle") editor's working copy: id, name, play count and steps of a new or an
// existing schedule, with the schedule list as it was when the dialog opened. Nothing reaches the
// state before save().
class ScheduleEditor : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ScheduleEditorModel)
    Q_PROPERTY(QVariant request READ request WRITE setRequest NOTIFY opened)
    // The id is not in the list copied at opening: the dialog is titled "New cycle".
    Q_PROPERTY(bool isNew READ isNew NOTIFY opened)
    Q_PROPERTY(QString scheduleId READ scheduleId NOTIFY opened)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(double playCount READ playCount NOTIFY playCountChanged)
    Q_PROPERTY(StepListModel *steps READ steps CONSTANT)

public:
    explicit ScheduleEditor(QObject *parent = nullptr);
    ScheduleEditor(EditorContext context, QObject *parent = nullptr);
    ~ScheduleEditor() override;

    QVariant request() const { return m_request; }
    // {startNew: true} opens a new schedule; {editId} the schedule with that id (a new one when
    // there is none).
    void setRequest(const QVariant &request);
    void openNew();
    void openExisting(const QString &id);

    bool isNew() const;
    QString scheduleId() const { return m_id; }
    QString name() const { return m_name; }
    void setName(const QString &name);
    double playCount() const { return m_playCount; }
    StepListModel *steps() const { return m_steps.get(); }

    // Any number is taken while typing; leaving the field limits it to 1–999 (empty or not a
    // number gives 1). Returns the value the field shows afterwards.
    Q_INVOKABLE void typedPlayCount(const QString &text);
    Q_INVOKABLE double commitPlayCount(const QString &text);
    // Stores the schedule in the copied list (replacing the one with its id, or appended) with
    // setSchedules. The caller closes the dialog.
    Q_INVOKABLE void save();

Q_SIGNALS:
    void opened();
    void nameChanged();
    void playCountChanged();

private:
    void setPlayCount(double v);
    void refreshOptions();

    EditorContext m_context;
    QVariant m_request;
    QList<Schedule> m_listAtOpen;
    QString m_id;
    QString m_name;
    double m_playCount = 1;
    std::unique_ptr<StepListModel> m_steps;
    std::shared_ptr<void> m_subscription;
};

} // namespace kumopad
