/*
 * Turns the state into the hotkey section. collect() filters and groups the hotkeys for the base
 * class to lay out; rebuilt() then combines that result with the finished layout into heads, tabs
 * and the empty text, signalling a part only when it differs from the stored one. Both read one
 * cached index, which fieldsChanged() drops before a rebuild when the deck changes. For a drag,
 * measureTargets() must come first: until it has stored the tab rectangles, overOtherTarget()
 * finds no tab under the pointer.
 */
#include "views/deckmodel.h"

#include "state/services.h"
#include "views/uicontext.h"

namespace kumopad {

DeckModel::DeckModel(QObject *parent)
    : DeckModel(UiContext::current().services, UiContext::current().engine, parent) {}

DeckModel::DeckModel(Services *services, Engine *engine, QObject *parent)
    : DeckItemsModel(services, engine, parent) {
    // The base constructor cannot do this itself: virtual calls made there, such as collect(),
    // would not reach this class's overrides.
    start();
}

Fields DeckModel::watchedFields() const {
    return Field::Hotkeys | Field::Categories | Field::HotkeyOrder | Field::ActiveTab |
           Field::SearchQuery | Field::HotkeyView | Field::ShowBindings;
}

void DeckModel::fieldsChanged(Fields changed) {
    // The index holds positions in state.hotkeys and state.categories, so one kept past a change
    // to either list would point at the wrong entries. The other watched fields are not stored in
    // it.
    if (changed & (Field::Hotkeys | Field::Categories | Field::HotkeyOrder))
        m_index.reset();
}

const deck::DeckIndex &DeckModel::deckIndex(const State &state) {
    if (!m_index)
        m_index.emplace(state);
    return *m_index;
}

DeckItemsModel::Collected DeckModel::collect(const State &state) {
    const deck::DeckIndex &idx = deckIndex(state);
    Collected c;
    c.view =
        state.hotkeyView == QLatin1String("list") ? QStringLiteral("list") : QStringLiteral("grid");
    c.metrics = deck::deckMetrics(c.view, layoutWidth());
    c.heads = state.activeTab == deck::kTabAll;
    // groups() writes c.hotkeys in group order, not in the order visible() returned, so each count
    // below covers a consecutive run of rows.
    c.groups = idx.groups(state, idx.visible(state), &c.hotkeys);
    for (const auto &g : c.groups)
        c.groupSizes.push_back(g.count);
    return c;
}

void DeckModel::rebuilt(const State &state, const Collected &c) {
    if (c.view != m_view || c.heads != m_grouped) {
        m_view = c.view;
        m_grouped = c.heads;
        Q_EMIT viewChanged();
    }

    QVariantList heads;
    // Bounded by both lists because a single tab still yields a group, while a layout made without
    // heads has no rectangle for it; `heads` is then empty.
    for (qsizetype g = 0; g < c.groups.size() && g < layout().heads.size(); ++g) {
        const deck::Group &group = c.groups[g];
        const QRectF &r = layout().heads[g];
        heads.push_back(QVariantMap{{"key", group.key},
                                    {"title", group.title},
                                    {"uncategorized", group.uncategorized},
                                    {"color", group.color.value_or(QString())},
                                    {"x", r.x()},
                                    {"y", r.y()},
                                    {"width", r.width()},
                                    {"height", r.height()}});
    }
    if (heads != m_heads) {
        m_heads = heads;
        Q_EMIT headsChanged();
    }

    QVariantList tabs;
    for (const auto &t : deckIndex(state).tabs(state))
        tabs.push_back(QVariantMap{
            {"value", t.value}, {"name", t.name}, {"labelKey", t.labelKey}, {"count", t.count}});
    // The active tab and total share this signal, so they are compared too: switching tabs leaves
    // the names and counts equal, yet activeTab must be announced.
    if (tabs != m_tabs || state.activeTab != m_activeTab || int(state.hotkeys.size()) != m_total) {
        m_tabs = tabs;
        m_activeTab = state.activeTab;
        m_total = int(state.hotkeys.size());
        Q_EMIT tabsChanged();
    }

    const QString empty = deck::emptyKey(state, int(c.hotkeys.size()));
    if (empty != m_emptyKey) {
        m_emptyKey = empty;
        Q_EMIT emptyKeyChanged();
    }
}

bool DeckModel::canDrop(const QString &dragged, const QString &target) const {
    return store() && deck::tileDropReorders(store()->state(), dragged, target);
}

void DeckModel::drop(const QString &dragged, const QString &target) {
    // canDrop() is false without a store, so services() is valid past this check.
    if (canDrop(dragged, target))
        services()->profiles().reorderHotkeys(dragged, target);
}

void DeckModel::openMenu(const QString &id, qreal x, qreal y, qreal viewWidth, qreal viewHeight) {
    openMenuAt(QStringLiteral("hotkey"), id,
               deck::clampMenuPoint(QPointF(x, y), QSizeF(viewWidth, viewHeight)));
}

void DeckModel::measureTargets(const QVariantList &tabs) {
    m_targetValues.clear();
    m_targetRects.clear();
    if (!store())
        return;
    for (const QVariant &v : tabs) {
        const QVariantMap m = v.toMap();
        const QString value = m.value(QStringLiteral("value")).toString();
        // Skipped before either push, so one index means the same tab in m_targetValues and
        // m_targetRects; overOtherTarget() relies on that.
        if (!deck::isDropTarget(store()->state(), value))
            continue;
        m_targetValues.push_back(value);
        m_targetRects.push_back(QRectF(
            m.value(QStringLiteral("x")).toReal(), m.value(QStringLiteral("y")).toReal(),
            m.value(QStringLiteral("width")).toReal(), m.value(QStringLiteral("height")).toReal()));
    }
}

bool DeckModel::overOtherTarget(QPointF pointer) {
    const int at = deck::rectAt(m_targetRects, pointer);
    setDragTarget(at >= 0 ? m_targetValues[at] : QString());
    return at >= 0;
}

void DeckModel::dropOnOtherTarget(const QString &dragged, const QString &target) {
    if (!store())
        return;
    const deck::TabDropResult result = deck::tabDrop(store()->state(), dragged, target);
    if (result.outcome == deck::TabDrop::Refuse)
        Q_EMIT tabShake(target);
    else if (result.outcome == deck::TabDrop::Move)
        services()->profiles().setHotkeyMeta(dragged, result.changes);
}

void DeckModel::clearOtherTarget() {
    m_targetValues.clear();
    m_targetRects.clear();
    setDragTarget({});
}

void DeckModel::setDragTarget(const QString &value) {
    if (value == m_dragTarget)
        return;
    m_dragTarget = value;
    Q_EMIT dragTargetChanged();
}

} // namespace kumopad
