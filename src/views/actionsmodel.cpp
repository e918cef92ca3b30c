/*
 * Turns the combos and counted schedules of the application state into ordered rows, and turns
 * clicks on them into store and service calls. A store subscription feeds refresh(), which
 * rebuilds the rows when a field they depend on changes and updates the view mode and the add
 * menu. User actions do not edit the rows: they go to the store or a service, and the rows follow
 * when the state change comes back through refresh(). Without a store the model stays empty and
 * its actions do nothing.
 */
#include "views/actionsmodel.h"

#include "resources/texts.h"
#include "storage/profile.h"
#include "views/storeobject.h"
#include "views/uicontext.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kumopad {

int orderPosition(const QStringList &order, const QString &id) {
    const qsizetype i = order.indexOf(id);
    return i < 0 ? 9999 : int(i);
}

QList<ActionItem> orderedActions(const State &state) {
    QList<ActionItem> items;
    for (const auto &c : state.combos)
        items.push_back({ActionItem::Kind::Combo, &c, nullptr});
    for (const auto &s : state.schedules)
        if (s.playMode == QLatin1String("times"))
            items.push_back({ActionItem::Kind::Schedule, nullptr, &s});
    // The sort must be stable: ids missing from the order share one position and keep the sequence
    // built above. With the order s1, c2 and the items c1, c2, s1 the positions are 9999, 1 and 0,
    // which gives s1, c2, c1.
    std::stable_sort(items.begin(), items.end(), [&](const ActionItem &a, const ActionItem &b) {
        return orderPosition(state.actionOrder, a.id()) < orderPosition(state.actionOrder, b.id());
    });
    return items;
}

qint64 schedulePasses(const Schedule &schedule) {
    const double passes = std::ceil(schedule.times);
    // Written as a negated comparison because any comparison with NaN is false, so NaN lands here
    // too. Example: 2.1 gives 3 passes, 0 gives 1.
    if (!(passes >= 1)) // also NaN
        return 1;
    // The cap keeps an infinite or huge value within the range of qint64, where the conversion
    // would otherwise be undefined.
    return qint64(std::min(passes, 1e15));
}

QString scheduleTimesText(const Schedule &schedule) {
    const double t = schedule.times;
    // Not rounded up as in schedulePasses(): a stored 2.5 is shown as "2.5" but played as 3
    // passes. Whole numbers print without decimals.
    return QString::number(t >= 1 && std::isfinite(t) ? t : 1.0);
}

QString comboMetaLine(QStringView language, const Combo &combo) {
    return QString::number(combo.members.size()) + QStringLiteral(" · ") +
           textIn(language, u"toggle");
}

QString scheduleMetaLine(QStringView language, const Schedule &schedule) {
    return countWithUnit(language, schedule.steps.size(), u"stepUnit") + QStringLiteral(" · ") +
           formatDuration(stepsTotalSeconds(schedule.steps)) + QStringLiteral(" · ×") +
           scheduleTimesText(schedule);
}

// The names must match the members buildRows() inserts. One that is missing here can't be read by
// QML, and its changes go unnoticed.
QByteArrayList ActionsModel::roleList() {
    return {"key",      "kind",    "name",        "shortName",     "icon",
            "active",   "locked",  "running",     "meta",          "timesText",
            "cardMark", "rowMark", "rowLockIcon", "rowLockTipKey", "compactMark"};
}

ActionsModel::ActionsModel(QObject *parent)
    : ActionsModel(UiContext::current().storeObject, parent) {}

ActionsModel::ActionsModel(StoreObject *store, QObject *parent)
    : KeyedRowModel(roleList(), parent), m_storeObject(store) {
    if (!store)
        return;
    m_subscription = store->store().subscribe(
        [this](const State &, const State &, Fields changed) { refresh(changed); });
    // With all bits set every branch of refresh() runs, so the rows and the add button are right
    // before the first state change arrives.
    refresh(Fields::fromInt(~0u));
}

ActionsModel::~ActionsModel() = default;

// Both accessors dereference m_storeObject unchecked; the public methods that use them test it
// first.
AppStore &ActionsModel::store() const { return m_storeObject->store(); }
Services &ActionsModel::services() const { return m_storeObject->services(); }

// Both branches fill the same set of members, so a delegate finds a value for every role whatever
// the kind of row. An unset lock counts as unlocked throughout.
QList<QVariantMap> ActionsModel::buildRows(const State &state, QStringView language) {
    QList<QVariantMap> rows;
    const auto items = orderedActions(state);
    for (const auto &item : items) {
        QVariantMap row;
        row.insert(QStringLiteral("key"), item.id());
        if (item.combo) {
            const Combo &c = *item.combo;
            const bool locked = c.locked.value_or(false);
            row.insert(QStringLiteral("kind"), QStringLiteral("combo"));
            row.insert(QStringLiteral("name"), c.name);
            row.insert(QStringLiteral("icon"), c.icon.isEmpty() ? QStringLiteral("link") : c.icon);
            row.insert(QStringLiteral("active"), c.active);
            row.insert(QStringLiteral("locked"), locked);
            row.insert(QStringLiteral("running"), false);
            row.insert(QStringLiteral("meta"), comboMetaLine(language, c));
            row.insert(QStringLiteral("timesText"), QString());
            // The lock outranks the active state: a combo that is both locked and active shows
            // "lock" here and in the compact view.
            row.insert(QStringLiteral("cardMark"), locked     ? QStringLiteral("lock")
                                                   : c.active ? QStringLiteral("check")
                                                              : QStringLiteral("circle"));
            // In list rows an active, unlocked combo shows a check in place of the lock button, so
            // the button's icon and tip stay empty. Otherwise the button is there and its tip
            // names what a click would do: "unlock" when locked, "lock" when not.
            const bool check = c.active && !locked;
            row.insert(QStringLiteral("rowMark"),
                       check ? QStringLiteral("check") : QStringLiteral("lockButton"));
            row.insert(QStringLiteral("rowLockIcon"), check    ? QString()
                                                      : locked ? QStringLiteral("locked")
                                                               : QStringLiteral("unlocked"));
            row.insert(QStringLiteral("rowLockTipKey"), check    ? QString()
                                                        : locked ? QStringLiteral("unlock")
                                                                 : QStringLiteral("lock"));
            row.insert(QStringLiteral("compactMark"), locked     ? QStringLiteral("lock")
                                                      : c.active ? QStringLiteral("check")
                                                                 : QString());
        } else {
            const Schedule &s = *item.schedule;
            const bool locked = s.locked.value_or(false);
            const bool running = state.runningSchedules.contains(s.id);
            row.insert(QStringLiteral("kind"), QStringLiteral("schedule"));
            row.insert(QStringLiteral("name"), s.name);
            row.insert(QStringLiteral("icon"),
                       s.icon && !s.icon->isEmpty() ? *s.icon : QStringLiteral("snooze"));
            row.insert(QStringLiteral("active"), false);
            row.insert(QStringLiteral("locked"), locked);
            row.insert(QStringLiteral("running"), running);
            row.insert(QStringLiteral("meta"), scheduleMetaLine(language, s));
            row.insert(QStringLiteral("timesText"), u'×' + scheduleTimesText(s));
            // An unlocked schedule uses its row mark for play or stop, so its lock button appears
            // only while it is locked. The lock also hides the stop mark of a running schedule.
            const QString playMark = running ? QStringLiteral("stop") : QStringLiteral("play");
            row.insert(QStringLiteral("cardMark"), locked ? QStringLiteral("lock") : playMark);
            row.insert(QStringLiteral("rowMark"), locked ? QStringLiteral("lockButton") : playMark);
            row.insert(QStringLiteral("rowLockIcon"),
                       locked ? QStringLiteral("locked") : QString());
            row.insert(QStringLiteral("rowLockTipKey"),
                       locked ? QStringLiteral("unlock") : QString());
            row.insert(QStringLiteral("compactMark"),
                       locked ? QStringLiteral("lock") : QStringLiteral("times"));
        }
        // Read back from the row so that one line serves both kinds; it has to follow the branches
        // that insert the name.
        row.insert(QStringLiteral("shortName"),
                   firstWord(row.value(QStringLiteral("name")).toString()));
        rows.push_back(row);
    }
    return rows;
}

void ActionsModel::refresh(Fields changed) {
    const State &s = store().state();
    // The language is among these fields because the meta lines hold translated words.
    if (changed & (Field::Combos | Field::Schedules | Field::RunningSchedules | Field::ActionOrder |
                   Field::Language)) {
        const int before = total();
        const int combosBefore = m_comboCount;
        setRows(buildRows(s, s.language));
        m_comboCount = int(s.combos.size());
        // Both counts are compared because either can change alone: replacing a combo by a
        // schedule keeps the total at 5, say, while the combo count drops from 2 to 1.
        if (before != total() || combosBefore != m_comboCount)
            Q_EMIT totalsChanged();
    }
    if (changed & Field::ComboView)
        Q_EMIT viewChanged();
    if (changed & Field::Hotkeys) {
        const bool can = !s.hotkeys.isEmpty();
        if (can != m_canAdd) {
            m_canAdd = can;
            Q_EMIT canAddChanged();
        }
        // A model that goes away takes the add menu with it.
        if (!m_canAdd)
            setAddMenuOpen(false);
    }
}

QString ActionsModel::view() const {
    // Anything but "grid" is drawn as the list, which is also the default.
    return m_storeObject && store().state().comboView == QLatin1String("grid")
               ? QStringLiteral("grid")
               : QStringLiteral("list");
}

bool ActionsModel::canAdd() const { return m_canAdd; }

QString ActionsModel::activate(const QString &id) {
    if (!m_storeObject)
        return {};
    const State &s = store().state();
    // The items point into the state, which the calls below may change, so each branch returns
    // right after acting and does not touch the item again.
    for (const auto &item : orderedActions(s)) {
        if (item.id() != id)
            continue;
        if (item.combo) {
            // Refusals are tested before anything is sent, and the reason goes to showOutcome()
            // under the item's id.
            if (const auto refused = comboRefusal(s, id)) {
                m_storeObject->showOutcome(QStringLiteral("combo"), id, *refused);
                return QStringLiteral("refused");
            }
            m_storeObject->toggleCombo(id);
            return QStringLiteral("toggle");
        }
        // A locked schedule cannot even be stopped by a click: the lock is the way to keep a
        // running cycle from being touched by accident.
        if (s.runningSchedules.contains(id) && !item.schedule->locked.value_or(false)) {
            m_storeObject->stopSchedule(id);
            return QStringLiteral("stop");
        }
        // Reached by stopped schedules and by locked running ones; the latter fall through the
        // stop test above and have to be refused here rather than started again.
        if (const auto refused = scheduleRefusal(s, id)) {
            m_storeObject->showOutcome(QStringLiteral("schedule"), id, *refused);
            return QStringLiteral("refused");
        }
        m_storeObject->triggerSchedule(id);
        return QStringLiteral("start");
    }
    // Also the answer for a schedule of another play mode, since orderedActions() does not list
    // those.
    return {};
}

void ActionsModel::toggleLock(const QString &id) {
    if (!m_storeObject)
        return;
    const State &s = store().state();
    if (s.combo(id))
        services().profiles().toggleComboLock(id);
    else if (std::any_of(s.schedules.begin(), s.schedules.end(),
                         [&](const Schedule &sc) { return sc.id == id; }))
        services().profiles().toggleScheduleLock(id);
}

void ActionsModel::openContextMenu(const QString &id, qreal x, qreal y) {
    if (!m_storeObject)
        return;
    for (const auto &item : orderedActions(store().state())) {
        if (item.id() != id)
            continue;
        // The menu receives the item's values as they are at the moment of the click, serialised
        // before the state is touched.
        services().ui().setCtxMenu(
            Json{{"kind", item.combo ? "combo" : "schedule"},
                 {"target", item.combo ? item.combo->toJson() : item.schedule->toJson()},
                 {"pos", Json{{"x", x}, {"y", y}}}});
        return;
    }
}

void ActionsModel::setView(const QString &view) {
    if (m_storeObject)
        services().settings().setComboView(view);
}

void ActionsModel::setAddMenuOpen(bool open) {
    // Callers such as refresh() close the menu without knowing whether it is open; this test keeps
    // them from sending a needless signal.
    if (open == m_addMenuOpen)
        return;
    m_addMenuOpen = open;
    Q_EMIT addMenuOpenChanged();
}

void ActionsModel::toggleAddMenu() {
    if (!canAdd())
        return;
    setAddMenuOpen(!m_addMenuOpen);
}

void ActionsModel::addCombo() {
    if (!m_storeObject || !canAdd())
        return;
    // The menu is closed before the dialog is requested, so the two are not open together.
    setAddMenuOpen(false);
    services().ui().setDialog(Json{{"type", "combo"}});
}

void ActionsModel::addSchedule() {
    if (!m_storeObject || !canAdd())
        return;
    setAddMenuOpen(false);
    services().ui().setDialog(Json{{"type", "schedule"}, {"startNew", true}});
}

void ActionsModel::reorder(const QString &moved, const QString &target) {
    if (!m_storeObject || moved == target)
        return;
    services().profiles().reorderActions(moved, target);
}

int ActionsModel::closestIndex(const QVariantList &centres, QPointF point) const {
    QList<QPointF> points;
    // One point is added per entry, so the index found is also the index in `centres`. An entry
    // that does not convert to a point becomes (0, 0) and keeps its place.
    for (const auto &c : centres)
        points << c.toPointF();
    return reorder::closestCentre(points, point);
}

} // namespace kumopad
