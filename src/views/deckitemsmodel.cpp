/*
 * Keeps a list of hotkey rows in step with the store and tells the view, through roles, where each
 * row stands and whether it is in sight. A watched change or a new width runs rebuild(), which
 * collects the hotkeys, matches the rows to them, fills in their values and then lays them out.
 * Dragging leaves the rows in place and only hands out their slots differently, until endDrag()
 * passes the two ids on to drop(). A click goes through activate() and the coroutine fire(), with
 * m_inFlight marking ids that still wait for an outcome. Row numbers hold only until the next
 * rebuild, so work that spans one goes by id.
 */
#include "views/deckitemsmodel.h"

#include "engine/engine.h"
#include "engine/hotkeyengine.h"
#include "state/services.h"
#include "views/firefeedback.h"
#include "views/reorder.h"

#include <algorithm>

namespace kumopad {

// Without services m_store is null, and start() and rebuild() return at once, so the model stays
// empty.
DeckItemsModel::DeckItemsModel(Services *services, Engine *engine, QObject *parent)
    : QAbstractListModel(parent), m_store(services ? &services->store() : nullptr),
      m_services(services), m_engine(engine) {}

DeckItemsModel::~DeckItemsModel() = default;

void DeckItemsModel::start() {
    if (!m_store)
        return;
    m_subscription = m_store->subscribe([this](const State &, const State &, Fields changed) {
        if (const Fields watched = changed & watchedFields()) {
            // Runs before rebuild(), so whatever it updates is already in place when the rows are
            // collected.
            fieldsChanged(watched);
            rebuild();
        }
    });
    // Fills the rows straight away instead of at the next watched change.
    rebuild();
}

int DeckItemsModel::rowCount(const QModelIndex &parent) const {
    // The list is flat, so a valid parent, which is itself a row, has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

// These are the names QML delegates bind to. A new role needs an entry here as well as a case in
// data().
QHash<int, QByteArray> DeckItemsModel::roleNames() const {
    return {{HotkeyIdRole, "hotkeyId"},
            {NameRole, "name"},
            {IconRole, "icon"},
            {KeyTextRole, "keyText"},
            {KeyShownRole, "keyShown"},
            {HotkeyOnRole, "hotkeyOn"},
            {LockedRole, "locked"},
            {PinnedRole, "pinned"},
            {CoolingRole, "cooling"},
            {CooldownBadgeRole, "cooldownBadge"},
            {ConditionsBadgeRole, "conditionsBadge"},
            {AutorevertBadgeRole, "autorevertBadge"},
            {BusyRole, "busy"},
            {GroupKeyRole, "groupKey"},
            {SlotXRole, "slotX"},
            {SlotYRole, "slotY"},
            {SlotWidthRole, "slotWidth"},
            {SlotHeightRole, "slotHeight"},
            {DraggedRole, "dragged"},
            {ShownRole, "shown"},
            {MixedRole, "mixed"}};
}

// Busy and dragged are worked out from m_inFlight and m_dragRow rather than stored in the row, so
// code that changes either must announce the role itself.
QVariant DeckItemsModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row &r = m_rows[index.row()];
    const Values &v = r.values;
    switch (role) {
    case HotkeyIdRole:
        return r.id;
    case NameRole:
        return v.name;
    case IconRole:
        return v.icon;
    case KeyTextRole:
        return v.keyText;
    case KeyShownRole:
        return v.keyShown;
    case HotkeyOnRole:
        return v.on;
    case LockedRole:
        return v.locked;
    case PinnedRole:
        return v.pinned;
    case CoolingRole:
        return v.cooling;
    case CooldownBadgeRole:
        return v.cooldownBadge;
    case ConditionsBadgeRole:
        return v.conditionsBadge;
    case AutorevertBadgeRole:
        return v.autorevertBadge;
    case BusyRole:
        return m_inFlight.contains(r.id);
    case GroupKeyRole:
        return v.groupKey;
    case SlotXRole:
        return r.slot.x();
    case SlotYRole:
        return r.slot.y();
    case SlotWidthRole:
        return r.slot.width();
    case SlotHeightRole:
        return r.slot.height();
    case DraggedRole:
        return index.row() == m_dragRow;
    case ShownRole:
        return r.shown;
    case MixedRole:
        return v.mixed;
    default:
        return {};
    }
}

void DeckItemsModel::setLayoutWidth(qreal width) {
    // qFuzzyCompare() compares relative to the size of its arguments and does not work against 0;
    // adding 1 to both sides lets a width of 0 be compared.
    if (qFuzzyCompare(width + 1, m_width + 1))
        return;
    m_width = width;
    rebuild();
}

void DeckItemsModel::setViewTop(qreal top) {
    if (top == m_viewTop)
        return;
    m_viewTop = top;
    // Scrolling changes only which rows are in sight, so the slots are kept and no rebuild is
    // needed.
    applyViewport();
    Q_EMIT viewportChanged();
}

void DeckItemsModel::setViewHeight(qreal height) {
    if (height == m_viewHeight)
        return;
    m_viewHeight = height;
    applyViewport();
    Q_EMIT viewportChanged();
}

bool DeckItemsModel::inSight(const QRectF &slot) const {
    // Until the view has reported a height, every row counts as in sight.
    if (m_viewHeight <= 0)
        return true;
    // With the view's top at 500 and a height of 600, a slot counts when its bottom is at 500 or
    // lower down the page and its top at 1100 or higher up, each limit widened by kViewMargin.
    return slot.bottom() >= m_viewTop - kViewMargin &&
           slot.top() <= m_viewTop + m_viewHeight + kViewMargin;
}

void DeckItemsModel::applyViewport() {
    for (size_t i = 0; i < m_rows.size(); ++i) {
        Row &r = m_rows[i];
        const bool shown = inSight(r.slot);
        // Only rows that cross the limit are announced, which keeps a scroll step cheap in a long
        // list.
        if (shown == r.shown)
            continue;
        r.shown = shown;
        updateRoles(int(i), {ShownRole});
    }
}

int DeckItemsModel::rowOf(const QString &id) const {
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id)
            return int(i);
    return -1;
}

DeckItemsModel::Values DeckItemsModel::valuesOf(const State &state, const Collected &collected,
                                                const HotkeyEntry &h, qint64 nowMs) const {
    Values v;
    v.name = h.name;
    // A hotkey without an icon shows the bolt.
    v.icon = h.icon && !h.icon->isEmpty() ? *h.icon : QStringLiteral("bolt");
    // The pin view shows neither key texts nor groups, so keyShown is false there and the group
    // key below is empty.
    v.keyText = h.key;
    v.keyShown = collected.view != QLatin1String("pin") &&
                 deck::bindingShown(collected.view, state.showBindings, h.key);
    v.on = h.enabled;
    v.mixed = h.mixed;
    v.locked = h.locked;
    v.pinned = h.pinned;
    // A snapshot for nowMs that stands until the values are worked out again.
    v.cooling = isCooling(h, nowMs);
    v.cooldownBadge = h.cooldown > 0;
    v.conditionsBadge = !h.conditions.isEmpty();
    v.autorevertBadge = h.autorevert > 0;
    v.groupKey =
        collected.view == QLatin1String("pin") ? QString() : deck::groupKey(h, state.activeTab);
    return v;
}

void DeckItemsModel::rebuild() {
    if (!m_store)
        return;
    const State &state = m_store->state();
    Collected collected = collect(state);

    // Taken as an id before the rows change, because the row number may mean another hotkey
    // afterwards.
    const QString dragged = dragId();
    QList<QString> ids;
    for (int index : collected.hotkeys)
        ids.push_back(state.hotkeys[index].id);
    // A drag whose hotkey went away ends; any other drag keeps going but starts its preview over.
    const int before = int(m_rows.size());
    m_dragRow = -1;
    m_dropRow = -1;
    // Must come before the values: from here on row i belongs to collected.hotkeys[i], which the
    // loop below relies on.
    syncRows(ids);
    const qint64 now = m_services->clock().wallMs();
    for (size_t i = 0; i < m_rows.size(); ++i)
        applyValues(int(i),
                    valuesOf(state, collected, state.hotkeys[collected.hotkeys[int(i)]], now));
    // Gives −1 when the dragged hotkey is no longer listed, which ends the drag.
    m_dragRow = rowOf(dragged);
    if (!dragged.isEmpty()) {
        if (m_dragRow >= 0)
            updateRoles(m_dragRow, {DraggedRole});
        Q_EMIT dragChanged();
    }

    m_layout = deck::layoutItems(collected.metrics, collected.groupSizes, collected.heads);
    // m_dropRow is still −1 here, so the rows take their resting slots until the next pointer move
    // sets a new target.
    applySlots();
    rebuilt(state, collected);
    Q_EMIT layoutChanged();
    // Compares sizes only: swapping one hotkey for another leaves the count alone and emits
    // nothing.
    if (before != int(m_rows.size()))
        Q_EMIT countChanged();
}

void DeckItemsModel::syncRows(const QList<QString> &ids) {
    // Rows that go away, one announcement per run of neighbours.
    const QSet<QString> wanted(ids.begin(), ids.end());
    // Runs from the end so that erasing does not shift rows still to be visited. As an example,
    // rows A B C D with the new order C A E lose D and then B, leaving A C; the second pass moves
    // C to the front and inserts E.
    for (int last = int(m_rows.size()) - 1; last >= 0; --last) {
        if (wanted.contains(m_rows[last].id))
            continue;
        int first = last;
        while (first > 0 && !wanted.contains(m_rows[first - 1].id))
            --first;
        beginRemoveRows({}, first, last);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
        endRemoveRows();
        // The row before first is wanted or does not exist, so the loop goes on past the whole
        // run.
        last = first;
    }
    // Then walk the new order: a row in the wrong place moves, new ids are inserted (a run of
    // them at once). A search or a tab switch only removes and inserts.
    QSet<QString> present;
    present.reserve(qsizetype(m_rows.size()));
    for (const Row &r : m_rows)
        present.insert(r.id);
    // Rows before i already match ids, and each step extends that by a match, a move or an
    // inserted run.
    for (int i = 0; i < ids.size(); ++i) {
        if (i < int(m_rows.size()) && m_rows[i].id == ids[i])
            continue;
        int from = -1;
        // The set spares new ids the search through the remaining rows.
        if (present.contains(ids[i]))
            for (int j = i + 1; j < int(m_rows.size()) && from < 0; ++j)
                if (m_rows[j].id == ids[i])
                    from = j;
        if (from >= 0) {
            // The row always comes from further down, as from starts at i + 1. beginMoveRows()
            // takes the row to insert before, which for an upward move is simply i.
            beginMoveRows({}, from, from, {}, i);
            Row row = std::move(m_rows[from]);
            m_rows.erase(m_rows.begin() + from);
            m_rows.insert(m_rows.begin() + i, std::move(row));
            endMoveRows();
            continue;
        }
        int last = i;
        while (last + 1 < ids.size() && !present.contains(ids[last + 1]))
            ++last;
        beginInsertRows({}, i, last);
        std::vector<Row> added(size_t(last - i + 1));
        for (int k = i; k <= last; ++k) {
            added[size_t(k - i)].id = ids[k];
            // Never equal to a real slot: the first layout announces it.
            added[size_t(k - i)].slot = QRectF(0, 0, -1, -1);
        }
        m_rows.insert(m_rows.begin() + i, std::make_move_iterator(added.begin()),
                      std::make_move_iterator(added.end()));
        endInsertRows();
        // Skips the rows just inserted; the loop's increment then goes to the id after them.
        i = last;
    }
}

// Announces just the roles whose values differ. A field added to Values needs its own check here,
// or the view keeps showing the old value.
void DeckItemsModel::applyValues(int row, const Values &v) {
    Values &old = m_rows[row].values;
    QList<int> roles;
    auto check = [&](bool differs, int role) {
        if (differs)
            roles.push_back(role);
    };
    check(old.name != v.name, NameRole);
    check(old.icon != v.icon, IconRole);
    check(old.keyText != v.keyText, KeyTextRole);
    check(old.keyShown != v.keyShown, KeyShownRole);
    check(old.on != v.on, HotkeyOnRole);
    check(old.mixed != v.mixed, MixedRole);
    check(old.locked != v.locked, LockedRole);
    check(old.pinned != v.pinned, PinnedRole);
    check(old.cooling != v.cooling, CoolingRole);
    check(old.cooldownBadge != v.cooldownBadge, CooldownBadgeRole);
    check(old.conditionsBadge != v.conditionsBadge, ConditionsBadgeRole);
    check(old.autorevertBadge != v.autorevertBadge, AutorevertBadgeRole);
    check(old.groupKey != v.groupKey, GroupKeyRole);
    // Stored before the signal goes out, because views read data() again while handling it.
    old = v;
    updateRoles(row, roles);
}

void DeckItemsModel::applySlots() {
    // Row i rests in slot i; while a row is dragged the others shift as the drop will order them.
    const int n = int(m_rows.size());
    QList<int> order(n);
    // slotOf() gives the slot of a row and order the row of a slot, so slotOf() must give each row
    // a slot of its own; a slot left out would keep the initial 0 and point at row 0.
    for (int i = 0; i < n; ++i)
        order[reorder::slotOf(i, m_dragRow, m_dropRow)] = i;
    for (int slot = 0; slot < n && slot < m_layout.items.size(); ++slot) {
        Row &r = m_rows[order[slot]];
        const QRectF &rect = m_layout.items[slot];
        QList<int> roles;
        if (r.slot.x() != rect.x())
            roles << SlotXRole;
        if (r.slot.y() != rect.y())
            roles << SlotYRole;
        if (r.slot.width() != rect.width())
            roles << SlotWidthRole;
        if (r.slot.height() != rect.height())
            roles << SlotHeightRole;
        // Judged by the new rectangle, so a row that shifts into view during a drag is shown in
        // the same update that moves it.
        if (const bool shown = inSight(rect); shown != r.shown) {
            r.shown = shown;
            roles << ShownRole;
        }
        r.slot = rect;
        updateRoles(order[slot], roles);
    }
}

void DeckItemsModel::updateRoles(int row, const QList<int> &roles) {
    // An empty role list in dataChanged means that all roles may have changed, so sending it would
    // refresh the whole row for nothing.
    if (roles.isEmpty())
        return;
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at, roles);
}

// ---------------------------------------------------------------------------------------------
// Click

bool DeckItemsModel::activate(const QString &id) {
    // Returns true when a fire has been started, which says nothing yet about its outcome.
    if (!m_store)
        return false;
    // Refusals are checked before the in-flight test, so a refused click gets its feedback even
    // while an earlier fire of the same hotkey is pending.
    if (const auto refused = hotkeyRefusal(m_store->state(), id, m_services->clock().wallMs())) {
        showOutcome(id, *refused);
        return false;
    }
    if (m_inFlight.contains(id) || !m_engine)
        return false;
    // Kept by id, so the busy mark stays with the hotkey when a rebuild moves its row.
    m_inFlight.insert(id);
    if (const int row = rowOf(id); row >= 0)
        updateRoles(row, {BusyRole});
    fire(id);
    return true;
}

// The id is taken by value because the coroutine may go on after the caller's string is gone.
QCoro::Task<> DeckItemsModel::fire(QString id) {
    QPointer<DeckItemsModel> self(this);
    const FireOutcome outcome = co_await m_engine->hotkeys().triggerHotkey(id);
    // The model may have been destroyed during the wait, so no member may be touched before this
    // test.
    if (!self)
        co_return;
    m_inFlight.remove(id);
    // The row is looked up afresh, as a rebuild during the wait may have moved or removed it.
    if (const int row = rowOf(id); row >= 0)
        updateRoles(row, {BusyRole});
    showOutcome(id, outcome);
}

void DeckItemsModel::showOutcome(const QString &id, FireOutcome outcome) {
    const FireFeedback feedback = feedbackFor(outcome);
    if (feedback.shake)
        Q_EMIT shake(id);
    if (feedback.flashConditions)
        Q_EMIT flashConditions(id);
}

void DeckItemsModel::openMenuAt(const QString &kind, const QString &id, QPointF pos) {
    if (!m_store)
        return;
    // An id that no longer has a hotkey opens no menu.
    if (const HotkeyEntry *hotkey = m_store->state().hotkey(id))
        m_services->ui().setCtxMenu(deck::menuRequest(kind, *hotkey, pos));
}

// ---------------------------------------------------------------------------------------------
// Drag and drop

void DeckItemsModel::beginDrag(const QString &id) {
    // Ends a drag still under way, so its row loses the dragged mark and the others return to
    // their resting slots.
    cancelDrag();
    m_dragRow = rowOf(id);
    if (m_dragRow < 0)
        return;
    updateRoles(m_dragRow, {DraggedRole});
    Q_EMIT dragChanged();
}

void DeckItemsModel::setDropRow(int row) {
    // Pointer moves that keep the same target stop here and cost no new slot pass.
    if (row == m_dropRow)
        return;
    m_dropRow = row;
    applySlots();
    Q_EMIT dragChanged();
}

void DeckItemsModel::dragTo(QPointF pointer, QPointF centre) {
    if (m_dragRow < 0)
        return;
    // The pointer decides about targets outside the list, while the centre of the dragged item
    // picks the slot. An outside target takes the preview away.
    if (overOtherTarget(pointer)) {
        setDropRow(-1);
        return;
    }
    // Slots are measured in their resting order: slot k is where row k rests.
    const int slot = reorder::closestCentre(m_layout.items, centre);
    // Because resting slots are measured, shifting rows for the preview cannot change the answer.
    // The item's own slot counts as no target, which puts the rows back in their resting order.
    const bool usable = slot >= 0 && slot != m_dragRow && slot < int(m_rows.size()) &&
                        canDrop(m_rows[m_dragRow].id, m_rows[slot].id);
    setDropRow(usable ? slot : -1);
}

void DeckItemsModel::endDrag() {
    if (m_dragRow < 0)
        return;
    // The ids and the other target are read first because cancelDrag() clears what they come from.
    const QString dragged = m_rows[m_dragRow].id;
    const QString target = m_dropRow >= 0 ? m_rows[m_dropRow].id : QString();
    const QString other = otherTarget();
    // The drag is over before the drop is carried out, so a rebuild caused by the drop finds no
    // dragged row.
    cancelDrag();
    if (!other.isEmpty())
        dropOnOtherTarget(dragged, other);
    else if (!target.isEmpty())
        drop(dragged, target);
}

void DeckItemsModel::cancelDrag() {
    const int dragRow = m_dragRow;
    const bool had = m_dragRow >= 0 || m_dropRow >= 0;
    // Reset before the signals, since DraggedRole and the slot order are both worked out from
    // these two.
    m_dragRow = -1;
    m_dropRow = -1;
    // Done even when no drag is under way, unlike the steps after the test.
    clearOtherTarget();
    if (!had)
        return;
    if (dragRow >= 0)
        updateRoles(dragRow, {DraggedRole});
    applySlots();
    Q_EMIT dragChanged();
}

QPointF DeckItemsModel::keepInside(QPointF topLeft, qreal width, qreal height) const {
    // In a layout 600 wide an item of 200 may stand at x 0 to 400. An item larger than the layout
    // stays at 0, and the maximum keeps the upper bound from falling below the lower one, which
    // std::clamp does not allow.
    const qreal maxX = std::max<qreal>(0, m_width - width);
    const qreal maxY = std::max<qreal>(0, m_layout.height - height);
    return {std::clamp<qreal>(topLeft.x(), 0, maxX), std::clamp<qreal>(topLeft.y(), 0, maxY)};
}

} // namespace kumopad
