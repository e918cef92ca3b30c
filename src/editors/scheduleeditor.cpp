/*
 * Edits one schedule on a working copy. Opening takes a snapshot of the schedule list and fills
 * id, name, play count and steps, either fresh or from a stored record. save() puts the edited
 * schedule into that snapshot and hands the whole list to the profiles. The step targets on offer
 * follow hotkey and combo changes in the store, while the schedules among them come from the
 * snapshot.
 */
#include "editors/scheduleeditor.h"

#include "base/ids.h"
#include "dialogs/jsonvariant.h"
#include "editors/numberfield.h"
#include "state/services.h"
#include "storage/profile.h"

namespace kumopad {

namespace {

// Applied when the field is left and again in save(), not while typing.
const NumberRange kPlayCount{1, 999, 1};

} // namespace

// Offers the schedules exactly as given; the caller leaves out those that must not become a step.
void offerStepTargets(StepListModel &steps, const State &state, const QList<Schedule> &offered) {
    QList<StepListModel::Option> hotkeys, combos, schedules;
    for (const HotkeyEntry &h : state.hotkeys)
        hotkeys << StepListModel::Option{h.id, h.name};
    for (const Combo &c : state.combos)
        combos << StepListModel::Option{c.id, c.name};
    for (const Schedule &s : offered)
        schedules << StepListModel::Option{s.id, s.name};
    steps.setOptions(hotkeys, combos, schedules);
}

ScheduleEditor::ScheduleEditor(QObject *parent) : ScheduleEditor(EditorContext(), parent) {}

ScheduleEditor::ScheduleEditor(EditorContext context, QObject *parent)
    : QObject(parent), m_context(context), m_steps(std::make_unique<StepListModel>()) {
    // The callback uses this object, so the subscription must not outlive it. Schedule changes are
    // ignored because the offered schedules come from m_listAtOpen.
    if (AppStore *store = m_context.store())
        m_subscription = store->subscribe([this](const State &, const State &, Fields changed) {
            if (changed & (Field::Hotkeys | Field::Combos))
                refreshOptions();
        });
    openNew();
}

ScheduleEditor::~ScheduleEditor() = default;

void ScheduleEditor::setRequest(const QVariant &request) {
    m_request = request;
    const Json req = variantToJson(request);
    const auto editId = stringMember(req, "editId");
    // startNew wins: a request with both startNew true and an editId opens a new schedule.
    if (!boolMember(req, "startNew") && editId)
        openExisting(toQt(*editId));
    else
        openNew();
}

void ScheduleEditor::openNew() {
    AppStore *store = m_context.store();
    m_listAtOpen = store ? store->state().schedules : QList<Schedule>();
    // The id is made now, not on saving, and must be set before refreshOptions(), which compares
    // against it.
    m_id = store ? makeRecordId(u's', m_context.services()->clock()) : QString();
    m_name = m_context.text(u"newSchedName");
    m_playCount = 1;
    m_steps->setSteps({});
    refreshOptions();
    Q_EMIT opened();
    Q_EMIT nameChanged();
    Q_EMIT playCountChanged();
}

// An id that is not in the store opens a new schedule instead.
void ScheduleEditor::openExisting(const QString &id) {
    AppStore *store = m_context.store();
    const Schedule *found = nullptr;
    if (store)
        for (const Schedule &s : store->state().schedules)
            if (s.id == id)
                found = &s;
    if (!found) {
        openNew();
        return;
    }
    m_listAtOpen = store->state().schedules;
    m_id = found->id;
    m_name = found->name;
    // A stored count of 0 or less shows as 1. A count above 999 is shown as it is and limited on
    // saving.
    m_playCount = found->times > 0 ? found->times : 1;
    m_steps->setSteps(normalizeSteps(found->steps));
    refreshOptions();
    Q_EMIT opened();
    Q_EMIT nameChanged();
    Q_EMIT playCountChanged();
}

// Judged by the snapshot, so a new schedule still counts as new after save() until the editor is
// opened again.
bool ScheduleEditor::isNew() const {
    for (const Schedule &s : m_listAtOpen)
        if (s.id == m_id)
            return false;
    return true;
}

void ScheduleEditor::setName(const QString &name) {
    if (name == m_name)
        return;
    m_name = name;
    Q_EMIT nameChanged();
}

void ScheduleEditor::setPlayCount(double v) {
    if (v == m_playCount)
        return;
    m_playCount = v;
    Q_EMIT playCountChanged();
}

void ScheduleEditor::typedPlayCount(const QString &text) {
    if (const auto v = typedNumber(text))
        setPlayCount(*v);
}

// Text that is no number gives 1.
double ScheduleEditor::commitPlayCount(const QString &text) {
    setPlayCount(committedNumber(text, m_playCount, kPlayCount, 1, false));
    return m_playCount;
}

void ScheduleEditor::save() {
    AppStore *store = m_context.store();
    if (!store)
        return;
    // Starting from the snapshot each time means that saving a new schedule twice still yields one
    // record with its id.
    QList<Schedule> list = m_listAtOpen;
    qsizetype at = -1;
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].id == m_id)
            at = i;
    // The stored record with these fields replaced: icon, locked and members this editor does not
    // know stay as they are.
    Schedule s = at >= 0 ? list[at] : Schedule();
    s.id = m_id;
    const QString trimmed = m_name.trimmed();
    // A name of nothing but spaces becomes the default name.
    s.name = trimmed.isEmpty() ? m_context.text(u"newSchedName") : trimmed;
    // Saving always switches the schedule off, even one that was enabled before.
    s.enabled = false;
    s.playMode = QStringLiteral("times");
    // Limited again since saving can happen while the field is being typed in: 1500 is stored as
    // 999.
    s.times = kPlayCount.clamp(m_playCount);
    s.steps = m_steps->steps();
    if (at >= 0)
        list[at] = s;
    else
        list << s;
    m_context.services()->profiles().setSchedules(list);
}

void ScheduleEditor::refreshOptions() {
    AppStore *store = m_context.store();
    if (!store)
        return;
    // A schedule cannot be a step of itself.
    QList<Schedule> offered;
    // A new schedule's id is not in the snapshot, so there every schedule is offered.
    for (const Schedule &s : m_listAtOpen)
        if (s.id != m_id)
            offered << s;
    offerStepTargets(*m_steps, store->state(), offered);
}

} // namespace kumopad
