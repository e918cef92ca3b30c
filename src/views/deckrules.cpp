/*
 * Computes what the deck shows and what a drop means, from the state and sizes passed in and
 * without changing the state. DeckIndex sorts and lower-cases the deck once; visible() filters
 * that order by tab and search, and groups() makes the members of each group consecutive. The
 * group sizes and the metrics for a width then go to layoutItems(), which returns rectangles in
 * the same row order. Drops compare the groupKey() that grouping uses, so both agree on what one
 * group is. An index stores positions, so it needs a state with the same hotkeys and categories it
 * was built from.
 */
#include "views/deckrules.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace kumopad::deck {

namespace {

constexpr qreal kTileMaxWidth = 135;
constexpr qreal kTileHeight = 116;
constexpr qreal kRowMinWidth = 200;
constexpr qreal kRowHeight = 48;
constexpr qreal kItemGap = 8;
constexpr qreal kPinSize = 48;
constexpr qreal kPinGap = 8;

Json optionalJson(const std::optional<QString> &s) { return s ? Json(toStd(*s)) : Json(nullptr); }

} // namespace

int orderPosition(const QStringList &order, const QString &id) {
    const qsizetype at = order.indexOf(id);
    return at < 0 ? kUnordered : int(at);
}

bool hasCategory(const HotkeyEntry &hotkey) { return hotkey.cat && !hotkey.cat->isEmpty(); }

bool searchApplies(const QString &query) {
    return std::any_of(query.begin(), query.end(), [](QChar c) { return !c.isSpace(); });
}

bool matchesSearch(const HotkeyEntry &hotkey, const QString &query) {
    if (!searchApplies(query))
        return true;
    // The query is not trimmed: a query of only spaces matches everything, but "vol " matches only
    // where the space is present too.
    const QString needle = query.toLower();
    return hotkey.name.toLower().contains(needle) || hotkey.key.toLower().contains(needle);
}

QList<int> visibleHotkeys(const State &state) { return DeckIndex(state).visible(state); }

QList<int> pinnedHotkeys(const State &state) {
    QHash<QString, QList<int>> byId; // every hotkey of an id, in deck order
    byId.reserve(state.hotkeys.size());
    for (int i = 0; i < state.hotkeys.size(); ++i)
        byId[state.hotkeys[i].id].push_back(i);
    QList<int> out;
    QSet<int> taken;
    for (const auto &id : state.pinnedIds) {
        const auto it = byId.constFind(id);
        if (it == byId.cend())
            continue;
        // Takes the first hotkey of this id that no earlier pin took. With ids a, b, a in the
        // deck, pinning a twice gives positions 0 and 2; a third pin of a adds nothing.
        for (int i : *it)
            if (!taken.contains(i)) {
                taken.insert(i);
                out.push_back(i);
                break;
            }
    }
    return out;
}

QString groupKey(const HotkeyEntry &hotkey, const QString &activeTab) {
    // On a single tab every hotkey gets the tab's own value, so the visible ones form one group
    // whatever their category says.
    if (activeTab != kTabAll)
        return activeTab;
    return hasCategory(hotkey) ? *hotkey.cat : kTabUncategorized;
}

QList<Group> groupsOf(const State &state, const QList<int> &visible, QList<int> *grouped) {
    return DeckIndex(state).groups(state, visible, grouped);
}

QList<Tab> tabsOf(const State &state) { return DeckIndex(state).tabs(state); }

bool onTab(const HotkeyEntry &hotkey, const QString &tab) {
    if (tab == kTabAll)
        return true;
    if (tab == kTabUncategorized)
        return !hasCategory(hotkey);
    // A hotkey without a category fails this test, since an empty optional equals no string.
    return hotkey.cat == tab;
}

QList<int> orderedHotkeys(const State &state) {
    const qsizetype n = state.hotkeys.size();
    QHash<QString, int> position;
    position.reserve(state.hotkeyOrder.size());
    for (int i = int(state.hotkeyOrder.size()) - 1; i >= 0; --i)
        position.insert(state.hotkeyOrder[i], i); // the first place of an id counts, as indexOf
    QList<int> rank(n);
    QList<int> ordered(n);
    for (int i = 0; i < n; ++i) {
        ordered[i] = i;
        rank[i] = position.value(state.hotkeys[i].id, kUnordered);
    }
    // Stable, so hotkeys of equal rank, such as all those missing from hotkeyOrder, keep their
    // deck order.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&](int a, int b) { return rank[a] < rank[b]; });
    return ordered;
}

DeckIndex::DeckIndex(const State &state) {
    const qsizetype n = state.hotkeys.size();
    // Filtering keeps this order, so a search or a tab switch never sorts again.
    m_ordered = orderedHotkeys(state);
    m_names.reserve(n);
    m_keys.reserve(n);
    // Names and keys are stored by deck position, not sorted position, because visible() looks
    // them up with the values held in m_ordered.
    for (int i = 0; i < n; ++i) {
        const HotkeyEntry &h = state.hotkeys[i];
        m_names.push_back(h.name.toLower());
        m_keys.push_back(h.key.toLower());
        if (h.cat)
            ++m_perCat[*h.cat];
        if (!hasCategory(h))
            ++m_uncategorized;
    }
    // insert() overwrites, so walking backwards lets the first of several categories with the same
    // id win.
    for (int c = int(state.categories.size()) - 1; c >= 0; --c)
        m_category.insert(state.categories[c].id, c);
}

// The pointer leads into state.categories and is good only while that list is unchanged; null
// means no category has this id.
const Category *DeckIndex::category(const State &state, const QString &id) const {
    const auto it = m_category.constFind(id);
    return it == m_category.cend() ? nullptr : &state.categories[*it];
}

QList<int> DeckIndex::visible(const State &state) const {
    const QString &tab = state.activeTab;
    const bool search = searchApplies(state.searchQuery);
    const QString needle = search ? state.searchQuery.toLower() : QString();
    QList<int> out;
    out.reserve(m_ordered.size());
    for (int i : m_ordered) {
        const HotkeyEntry &h = state.hotkeys[i];
        if (!onTab(h, tab))
            continue;
        if (search && !m_names[i].contains(needle) && !m_keys[i].contains(needle))
            continue;
        out.push_back(i);
    }
    return out;
}

QList<Group> DeckIndex::groups(const State &state, const QList<int> &visible,
                               QList<int> *grouped) const {
    QList<Group> groups;
    QList<QList<int>> members;
    QHash<QString, qsizetype> at;
    // Groups come in the order their first member appears. If hotkeys 4, 1, 7 have keys A, B, A,
    // `grouped` becomes 4, 7, 1, with A at first 0, count 2 and B at first 2, count 1.
    for (int index : visible) {
        const QString key = groupKey(state.hotkeys[index], state.activeTab);
        auto it = at.find(key);
        if (it == at.end()) {
            Group group;
            group.key = key;
            if (const Category *c = category(state, key)) {
                group.title = c->name;
                group.color = c->color;
            } else {
                group.uncategorized = true;
            }
            groups.push_back(group);
            members.push_back({});
            it = at.insert(key, groups.size() - 1);
        }
        members[*it].push_back(index);
    }
    QList<int> order;
    order.reserve(visible.size());
    for (qsizetype g = 0; g < groups.size(); ++g) {
        groups[g].first = int(order.size());
        groups[g].count = int(members[g].size());
        order += members[g];
    }
    if (grouped)
        *grouped = order;
    return groups;
}

QList<Tab> DeckIndex::tabs(const State &state) const {
    // An empty deck gets no tabs, even if categories exist. Otherwise the counts cover the whole
    // deck, regardless of search and active tab.
    if (state.hotkeys.isEmpty())
        return {};
    QList<Tab> tabs;
    tabs.reserve(state.categories.size() + 2);
    tabs.push_back(Tab{kTabAll, {}, QStringLiteral("tabAll"), -1});
    for (const auto &c : state.categories)
        tabs.push_back(Tab{c.id, c.name, {}, m_perCat.value(c.id, 0)});
    if (m_uncategorized > 0)
        tabs.push_back(
            Tab{kTabUncategorized, {}, QStringLiteral("uncategorized"), m_uncategorized});
    return tabs;
}

QString emptyKey(const State &state, int visibleCount) {
    if (visibleCount > 0)
        return {};
    // An empty category in a deck that has hotkeys also gives "hkNoMatch", with or without a
    // search.
    return state.hotkeys.isEmpty() ? QStringLiteral("hkEmpty") : QStringLiteral("hkNoMatch");
}

bool bindingShown(const QString &view, bool showBindings, const QString &key) {
    if (!showBindings)
        return false;
    // Only the list hides an empty key; other views still show its place.
    return view != QLatin1String("list") || !key.isEmpty();
}

bool isDropTarget(const State &state, const QString &tabValue) {
    return state.activeTab != kTabAll && tabValue != kTabAll;
}

TabDropResult tabDrop(const State &state, const QString &hotkeyId, const QString &target) {
    const HotkeyEntry *hotkey = state.hotkey(hotkeyId);
    if (!hotkey || !isDropTarget(state, target))
        return {};
    // Checked before the same-tab case, so a locked hotkey is refused even on the tab it already
    // belongs to.
    if (hotkey->locked)
        return {TabDrop::Refuse, {}};
    if (groupKey(*hotkey, state.activeTab) == target)
        return {};
    Json changes = Json::object();
    changes["cat"] = target == kTabUncategorized ? Json(nullptr) : Json(toStd(target));
    return {TabDrop::Move, changes};
}

bool tileDropReorders(const State &state, const QString &dragged, const QString &target) {
    const HotkeyEntry *a = state.hotkey(dragged);
    const HotkeyEntry *b = state.hotkey(target);
    if (!a || !b || dragged == target)
        return false;
    // On a single tab both keys are the tab itself, so any two different hotkeys can be reordered;
    // on the "all" tab they must share a category.
    return groupKey(*a, state.activeTab) == groupKey(*b, state.activeTab);
}

Json hotkeyRecord(const HotkeyEntry &h) {
    Json conditions = Json::array();
    for (const auto &c : h.conditions)
        conditions.push_back(c.toJson());
    Json j = Json{
        {"id", toStd(h.id)},          {"name", toStd(h.name)},    {"type", toStd(h.type)},
        {"file", toStd(h.file)},      {"key", toStd(h.key)},      {"enabled", h.enabled},
        {"locked", h.locked},         {"pinned", h.pinned},       {"cooldown", h.cooldown},
        {"autorevert", h.autorevert}, {"conditions", conditions}, {"icon", optionalJson(h.icon)},
        {"cat", optionalJson(h.cat)}};
    // Left out when unset, unlike icon and cat, which are written as null.
    if (h.cooldownUntil)
        j["cooldownUntil"] = *h.cooldownUntil;
    return j;
}

Json menuRequest(const QString &kind, const HotkeyEntry &hotkey, QPointF pos) {
    return Json{{"kind", toStd(kind)},
                {"target", hotkeyRecord(hotkey)},
                {"pos", Json{{"x", pos.x()}, {"y", pos.y()}}}};
}

QPointF clampMenuPoint(QPointF pointer, QSizeF view) {
    return {std::min(pointer.x(), view.width() - kMenuRightReserve),
            std::min(pointer.y(), view.height() - kMenuBottomReserve)};
}

Metrics deckMetrics(const QString &view, qreal width) {
    Metrics m;
    m.gap = kItemGap;
    width = std::max<qreal>(width, 0);
    if (view == QLatin1String("list")) {
        // n columns need n - 1 gaps, hence the gap added to the width. At 616 this is 624 / 208 =
        // 3 columns of 200; at 615 it drops to 2 of 303.5. Below 200 one column remains, narrower
        // than kRowMinWidth.
        m.columns = std::max(1, int(std::floor((width + m.gap) / (kRowMinWidth + m.gap))));
        m.itemHeight = kRowHeight;
    } else {
        // Rounds up, so tiles shrink to fill the width instead of growing past the maximum: 421
        // gives 429 / 143 = 3 columns of 135, and 422 gives 4 of 99.5.
        m.columns = std::max(1, int(std::ceil((width + m.gap) / (kTileMaxWidth + m.gap))));
        m.itemHeight = kTileHeight;
    }
    m.itemWidth = std::max<qreal>(0, (width - (m.columns - 1) * m.gap) / m.columns);
    if (view != QLatin1String("list"))
        m.itemWidth = std::min(m.itemWidth, kTileMaxWidth);
    return m;
}

Metrics pinMetrics(qreal width) {
    Metrics m;
    m.gap = kPinGap;
    m.itemWidth = kPinSize;
    m.itemHeight = kPinSize;
    // Cards keep their size and only the column count follows the width: 160 gives 168 / 56 = 3,
    // while 159 gives 2.
    m.columns =
        std::max(1, int(std::floor((std::max<qreal>(width, 0) + m.gap) / (kPinSize + m.gap))));
    return m;
}

Layout layoutItems(const Metrics &m, const QList<int> &groupSizes, bool withHeads) {
    Layout out;
    qreal y = 0;
    for (qsizetype g = 0; g < groupSizes.size(); ++g) {
        if (g > 0)
            y += kGroupGap;
        if (withHeads) {
            out.heads.push_back(
                QRectF(0, y, m.columns * m.itemWidth + (m.columns - 1) * m.gap, kHeadHeight));
            y += kHeadHeight + kHeadGap;
        }
        const int n = groupSizes[g];
        for (int i = 0; i < n; ++i) {
            // Divides by the column count, which must be at least 1; deckMetrics() and
            // pinMetrics() both ensure it. Each group starts again at column 0.
            const int col = i % m.columns;
            const int row = i / m.columns;
            out.items.push_back(QRectF(col * (m.itemWidth + m.gap),
                                       y + row * (m.itemHeight + m.gap), m.itemWidth,
                                       m.itemHeight));
        }
        // Rounds up: 7 items in 3 columns make 9 / 3 = 3 rows, so tiles take 3 * 116 + 2 * 8 =
        // 364. An empty group is skipped below, as its rows - 1 would subtract a gap.
        const int rows = (n + m.columns - 1) / m.columns;
        if (rows > 0)
            y += rows * m.itemHeight + (rows - 1) * m.gap;
    }
    out.height = y;
    return out;
}

int rectAt(const QList<QRectF> &rects, QPointF p) {
    for (qsizetype i = 0; i < rects.size(); ++i) {
        const QRectF &r = rects[i];
        // All four edges count as inside; where rectangles touch or overlap, the first in the list
        // wins.
        if (p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom())
            return int(i);
    }
    return -1;
}

bool tabArrowLeft(qreal offset) { return offset > kTabOverflowTolerance; }

bool tabArrowRight(qreal offset, qreal visibleWidth, qreal contentWidth) {
    return offset + visibleWidth < contentWidth - kTabOverflowTolerance;
}

// Under a width of about 214 the floor of 150 applies: 200 scrolls 150, 400 scrolls 280.
qreal tabScrollStep(qreal visibleWidth) { return std::max<qreal>(150, 0.7 * visibleWidth); }

} // namespace kumopad::deck
