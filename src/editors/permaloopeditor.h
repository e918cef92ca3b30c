#pragma once

#include "editors/editorcontext.h"
#include "editors/steplistmodel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kumopad {

// The perma-loop editor's working copy: the steps of the current model's loop. Every schedule may
// be a step. Saving replaces the loop (a running loop restarts with the new steps; one saved
// empty stops).
class PermaLoopEditor : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(PermaLoopEditorModel)
    Q_PROPERTY(StepListModel *steps READ steps CONSTANT)

public:
    explicit PermaLoopEditor(QObject *parent = nullptr);
    PermaLoopEditor(EditorContext context, QObject *parent = nullptr);
    ~PermaLoopEditor() override;

    StepListModel *steps() const { return m_steps.get(); }

    // Takes the current loop's steps afresh.
    void open();
    // "Reset all": empties the edited list; nothing is stored until save().
    Q_INVOKABLE void resetSteps() { m_steps->clear(); }
    Q_INVOKABLE void save();

private:
    void refreshOptions();

    EditorContext m_context;
    std::unique_ptr<StepListModel> m_steps;
    std::shared_ptr<void> m_subscription;
};

} // namespace kumopad
