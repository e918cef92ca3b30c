/*
 * Edits the steps of the one perma loop. open() copies them from the store into m_steps, the user
 * changes that model, and save() builds a complete Schedule around the steps and passes it to the
 * engine instead of writing to the store itself. A subscription renews the offered step targets
 * when hotkeys, combos or schedules change.
 */
#include "editors/permaloopeditor.h"

#include "editors/scheduleeditor.h"
#include "engine/engine.h"
#include "resources/icons.h"
#include "state/services.h"
#include "storage/profile.h"

namespace kumopad {

PermaLoopEditor::PermaLoopEditor(QObject *parent) : PermaLoopEditor(EditorContext(), parent) {}

PermaLoopEditor::PermaLoopEditor(EditorContext context, QObject *parent)
    : QObject(parent), m_context(context), m_steps(std::make_unique<StepListModel>()) {
    if (AppStore *store = m_context.store())
        m_subscription = store->subscribe([this](const State &, const State &, Fields changed) {
            if (changed & (Field::Hotkeys | Field::Combos | Field::Schedules))
                refreshOptions();
        });
    open();
}

PermaLoopEditor::~PermaLoopEditor() = default;

void PermaLoopEditor::open() {
    AppStore *store = m_context.store();
    // One branch is a temporary, so the conditional yields a value of its own, and binding it to
    // the reference keeps it alive to the end of the function.
    const auto &loop = store ? store->state().permaLoop : std::optional<Schedule>();
    m_steps->setSteps(loop ? normalizeSteps(loop->steps) : QList<ScheduleStep>());
    refreshOptions();
}

void PermaLoopEditor::save() {
    AppStore *store = m_context.store();
    Engine *engine = m_context.engine();
    if (!store || !engine)
        return;
    const std::optional<Schedule> &current = store->state().permaLoop;
    // Starting from the stored loop carries over the fields that are not assigned below. When none
    // is stored, a default Schedule is filled in and stays disabled.
    Schedule loop = current.value_or(Schedule());
    loop.id = QStringLiteral("__perma");
    loop.name = current ? current->name : m_context.text(u"permaTitle");
    loop.enabled = current ? current->enabled : false;
    loop.playMode = QStringLiteral("loop");
    loop.times = 1;
    loop.steps = m_steps->steps();
    loop.icon = QString(icons::permaLoopIcon);
    engine->schedules().setPermaLoop(loop);
}

void PermaLoopEditor::refreshOptions() {
    if (AppStore *store = m_context.store())
        offerStepTargets(*m_steps, store->state(), store->state().schedules);
}

} // namespace kumopad
