/*
 * Holds the steps being edited as rows of a flat list model and turns edits into the matching
 * model signals. An edit that changes something ends in stepsChanged, which has bound views reread
 * the count and running time. What the selectors offer comes from three option lists replaced by
 * setOptions; optionsFor picks one by action, both for targets() and for the default target in
 * setAction. steps() hands back plain steps without their uids.
 */
#include "editors/steplistmodel.h"

#include "editors/numberfield.h"
#include "storage/profile.h"

namespace kumopad {

namespace {

// An action, while the three strings below are modes. They are compared with the stored step text,
// so changing one stops existing steps from matching.
const QString kGap = QStringLiteral("gap");
const QString kToggle = QStringLiteral("toggle");
const QString kSetOn = QStringLiteral("set on");
const QString kSetOff = QStringLiteral("set off");

} // namespace

StepListModel::StepListModel(QObject *parent) : QAbstractListModel(parent) {}

int StepListModel::rowCount(const QModelIndex &parent) const {
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant StepListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || !valid(index.row()))
        return {};
    const Item &item = m_items.at(index.row());
    const ScheduleStep &s = item.step;
    switch (role) {
    case UidRole:
        return item.uid;
    case PositionRole:
        // Derived from the row rather than stored, so whatever shifts rows must announce
        // PositionRole for them.
        return index.row() + 1;
    case ActionRole:
        return s.action;
    case TargetRole:
        return s.target;
    case ModeRole:
        return s.mode;
    case DelayRole:
        return s.delay;
    case UnitRole:
        return s.unit.value_or(QStringLiteral("s"));
    case IsGapRole:
        return s.action == kGap;
    default:
        return {};
    }
}

QHash<int, QByteArray> StepListModel::roleNames() const {
    return {{UidRole, "uid"},       {PositionRole, "position"}, {ActionRole, "action"},
            {TargetRole, "target"}, {ModeRole, "stepMode"},     {DelayRole, "delay"},
            {UnitRole, "unit"},     {IsGapRole, "isGap"}};
}

double StepListModel::totalSeconds() const { return stepsTotalSeconds(steps()); }

QString StepListModel::durationText() const { return formatDuration(totalSeconds()); }

QList<ScheduleStep> StepListModel::steps() const {
    QList<ScheduleStep> out;
    for (const Item &item : m_items)
        out << item.step;
    return out;
}

void StepListModel::setSteps(const QList<ScheduleStep> &steps) {
    beginResetModel();
    m_items.clear();
    // Uids come from a counter that is not reset here, so even unchanged steps return as new rows
    // after a reset.
    for (const ScheduleStep &s : steps)
        m_items << Item{m_nextUid++, s};
    endResetModel();
    Q_EMIT stepsChanged();
}

void StepListModel::setOptions(const QList<Option> &hotkeys, const QList<Option> &combos,
                               const QList<Option> &schedules) {
    // The comparison covers ids, names and order, so a renamed or reordered hotkey counts as a
    // change.
    if (hotkeys == m_hotkeys && combos == m_combos && schedules == m_schedules)
        return;
    m_hotkeys = hotkeys;
    m_combos = combos;
    m_schedules = schedules;
    // A QML binding cannot watch the plain call targets(); one that also reads this number is
    // evaluated again after a change.
    ++m_optionsRevision;
    Q_EMIT optionsChanged();
}

const QList<StepListModel::Option> &StepListModel::optionsFor(const QString &action) const {
    // Returned by reference for a kind without targets, such as a gap, so it has to outlive the
    // call.
    static const QList<Option> none;
    if (action == QLatin1String("hotkey"))
        return m_hotkeys;
    if (action == QLatin1String("combo"))
        return m_combos;
    if (action == QLatin1String("schedule"))
        return m_schedules;
    return none;
}

void StepListModel::append(const ScheduleStep &step) {
    const int row = int(m_items.size());
    beginInsertRows({}, row, row);
    m_items << Item{m_nextUid++, step};
    endInsertRows();
    Q_EMIT stepsChanged();
}

void StepListModel::addStep() {
    ScheduleStep s;
    s.action = QStringLiteral("hotkey");
    // Reading first() of an empty list is invalid in Qt, hence the check; the target then stays
    // empty.
    s.target = m_hotkeys.isEmpty() ? QString() : m_hotkeys.first().id;
    s.mode = kToggle;
    s.delay = 0;
    append(s);
}

void StepListModel::addGap() {
    ScheduleStep s;
    s.action = kGap;
    s.mode = kToggle;
    s.delay = 5;
    s.unit = QStringLiteral("s");
    append(s);
}

void StepListModel::remove(int row) {
    if (!valid(row))
        return;
    beginRemoveRows({}, row, row);
    m_items.removeAt(row);
    endRemoveRows();
    // Positions of the rows below moved up by one.
    if (row < m_items.size())
        Q_EMIT dataChanged(index(row), index(int(m_items.size()) - 1), {PositionRole});
    Q_EMIT stepsChanged();
}

void StepListModel::clear() {
    if (m_items.isEmpty())
        return;
    // Goes through a model reset; an already empty list returned above and emits nothing.
    setSteps({});
}

void StepListModel::move(int from, int to) {
    if (!valid(from) || !valid(to) || from == to)
        return;
    // Qt's move names the row the moved one lands before, counted before the move.
    if (!beginMoveRows({}, from, from, {}, to > from ? to + 1 : to))
        return;
    // QList::move takes the final index, unlike beginMoveRows. Moving row 0 to 2 in a, b, c passes
    // 3 above and 2 here, giving b, c, a.
    m_items.move(from, to);
    endMoveRows();
    // The rows between the two ends shift by one as well: a move from 3 to 1 renumbers rows 1, 2
    // and 3.
    Q_EMIT dataChanged(index(qMin(from, to)), index(qMax(from, to)), {PositionRole});
    Q_EMIT stepsChanged();
}

// Call this after the item is written, since views read the new value back while the signal is
// delivered.
void StepListModel::changed(int row, const QList<int> &roles) {
    Q_EMIT dataChanged(index(row), index(row), roles);
    Q_EMIT stepsChanged();
}

void StepListModel::setAction(int row, const QString &action) {
    // A step cannot be turned into a gap here; addGap makes those. A gap may become another kind,
    // which is why IsGapRole is announced below.
    if (!valid(row) || m_items[row].step.action == action || action == kGap)
        return;
    const QList<Option> &offered = optionsFor(action);
    ScheduleStep &s = m_items[row].step;
    s.action = action;
    // The old target belongs to another kind and is replaced. Mode, delay and unit stay as they
    // were.
    s.target = offered.isEmpty() ? QString() : offered.first().id;
    changed(row, {ActionRole, TargetRole, IsGapRole});
}

void StepListModel::setTarget(int row, const QString &target) {
    if (!valid(row) || m_items[row].step.target == target)
        return;
    m_items[row].step.target = target;
    changed(row, {TargetRole});
}

void StepListModel::setMode(int row, const QString &mode) {
    if (!valid(row) || m_items[row].step.mode == mode)
        return;
    if (mode != kToggle && mode != kSetOn && mode != kSetOff)
        return;
    m_items[row].step.mode = mode;
    changed(row, {ModeRole});
}

void StepListModel::setUnit(int row, const QString &unit) {
    if (!valid(row) || m_items[row].step.action != kGap)
        return;
    if (unit != QLatin1String("s") && unit != QLatin1String("m") && unit != QLatin1String("h"))
        return;
    // A gap without a unit already reads as "s", yet choosing "s" is still stored: the texts
    // match, but the unset optional fails the second test.
    if (m_items[row].step.unit.value_or(QStringLiteral("s")) == unit && m_items[row].step.unit)
        return;
    m_items[row].step.unit = unit;
    changed(row, {UnitRole});
}

double StepListModel::commitDelay(int row, const QString &text) {
    if (!valid(row))
        return 1;
    ScheduleStep &s = m_items[row].step;
    const double v = committedNumber(text, s.delay, NumberRange{1, 999, 1}, 1, false);
    // Signals go out only for a real change, while the value is returned either way so the field
    // can show it.
    if (v != s.delay) {
        s.delay = v;
        changed(row, {DelayRole});
    }
    return v;
}

QVariantList StepListModel::targets(const QString &action) const {
    QVariantList out;
    for (const Option &o : optionsFor(action))
        out << QVariantMap{{"value", o.id}, {"label", o.name}};
    return out;
}

QStringList StepListModel::modeChoices(int row) const {
    // A mode other than the two set states counts as toggling here, even an empty one. A row out
    // of range gets the two-entry list.
    if (valid(row) && m_items[row].step.mode != kSetOn && m_items[row].step.mode != kSetOff)
        return {kToggle, kSetOn, kSetOff};
    return {kSetOn, kSetOff};
}

bool StepListModel::usesMode(int row) const {
    return valid(row) && m_items[row].step.action == QLatin1String("hotkey");
}

} // namespace kumopad
