#pragma once

#include "base/json.h"
#include "state/appstore.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

// The hotkey panel's rules, free of any view: which hotkeys show on which tab and in what order,
// the groups and tabs, empty states, what a drop does, and where tiles sit for a given width.
namespace kumopad::deck {

// Position given to an id that an order list does not hold.
inline constexpr int kUnordered = 9999;
// The context menu of a tile or row opens no further right or down than this from the view's
// far edges, so it never starts outside the window.
inline constexpr qreal kMenuRightReserve = 230;
inline constexpr qreal kMenuBottomReserve = 320;
// Hidden strip width that still counts as fully shown (rounding of scroll offsets).
inline constexpr qreal kTabOverflowTolerance = 4;

inline const QString kTabAll = QStringLiteral("all");
inline const QString kTabUncategorized = QStringLiteral("uncat");

int orderPosition(const QStringList &order, const QString &id);
bool hasCategory(const HotkeyEntry &hotkey);
// The search text applies when it holds anything besides white space; it is lower-cased as typed
// (not trimmed) and matched against the lower-cased name and key text.
bool searchApplies(const QString &query);
bool matchesSearch(const HotkeyEntry &hotkey, const QString &query);

// Whether a hotkey belongs on `tab`: every one on "all", those without a category on "uncat"
// (an empty category is none), otherwise those whose category is the tab. The hotkey panel and
// the compact grid both filter by this.
bool onTab(const HotkeyEntry &hotkey, const QString &tab);
// Indices into state.hotkeys by hotkeyOrder position (missing ids last), ties in deck order.
QList<int> orderedHotkeys(const State &state);

// The hotkey section: indices into state.hotkeys, filtered by tab and search, sorted by
// hotkeyOrder (missing ids last), ties in deck order.
QList<int> visibleHotkeys(const State &state);
// The pinned section: indices into state.hotkeys in pinnedIds order; ids without a hotkey skipped.
QList<int> pinnedHotkeys(const State &state);

// On the "all" tab a hotkey groups by its category id ("uncat" without one); on any other tab
// every hotkey's group is the active tab.
QString groupKey(const HotkeyEntry &hotkey, const QString &activeTab);

struct Group {
    QString key;
    QString title;                // the category's name; empty when uncategorized
    bool uncategorized = false;   // no category has this id: titled "Uncategorized"
    std::optional<QString> color; // the category's colour, when it has one
    int first = 0;                // index into the visible list
    int count = 0;

    bool operator==(const Group &) const = default;
};
// Groups of the visible list (which is sorted, so members of a group may be apart): on the "all"
// tab in the order of their first member, members regrouped after it; elsewhere one group. The
// returned `first` indices refer to `grouped`, the visible list in group order.
QList<Group> groupsOf(const State &state, const QList<int> &visible, QList<int> *grouped);

struct Tab {
    QString value;
    QString name;     // a category's name
    QString labelKey; // "tabAll" or "uncategorized" for the fixed tabs
    int count = -1;   // hotkeys on the tab over the whole deck; -1 for "all" (shows no count)

    bool operator==(const Tab &) const = default;
};
// "all", one tab per category, then "uncat" when some hotkey has no category; none at all
// without hotkeys.
QList<Tab> tabsOf(const State &state);

// What filtering, ordering, grouping and the tab counts look up per hotkey, built once for a
// deck (its hotkeys, categories and hotkeyOrder) and reused while only the tab or the search
// changes: the deck already in order, lower-cased texts, categories and counts by id. Results
// are those of visibleHotkeys, groupsOf and tabsOf for any tab and search of that deck.
class DeckIndex {
public:
    DeckIndex() = default;
    explicit DeckIndex(const State &state);

    QList<int> visible(const State &state) const;
    QList<Group> groups(const State &state, const QList<int> &visible, QList<int> *grouped) const;
    QList<Tab> tabs(const State &state) const;

private:
    const Category *category(const State &state, const QString &id) const;

    QList<int> m_ordered;           // every hotkey by hotkeyOrder position, ties in deck order
    QStringList m_names;            // lower-cased, by hotkey index
    QStringList m_keys;             // lower-cased, by hotkey index
    QHash<QString, int> m_category; // category id -> its first index in state.categories
    QHash<QString, int> m_perCat;   // hotkeys per `cat` value
    int m_uncategorized = 0;
};

// Text key of the hotkey section's empty state, or empty when something is shown.
QString emptyKey(const State &state, int visibleCount);

// Key text on a tile ("Not set" when empty) or a row (nothing when empty), only with bindings on.
bool bindingShown(const QString &view, bool showBindings, const QString &key);

// A category tab as a drop target: what dropping `hotkeyId` on `target` does.
enum class TabDrop { Nothing, Move, Refuse };
struct TabDropResult {
    TabDrop outcome = TabDrop::Nothing;
    Json changes; // for setHotkeyMeta when outcome is Move
};
TabDropResult tabDrop(const State &state, const QString &hotkeyId, const QString &target);
// Tabs that take drops right now: none on "all"; otherwise every tab but "all".
bool isDropTarget(const State &state, const QString &tabValue);
// A drop of one tile on another reorders only within one group.
bool tileDropReorders(const State &state, const QString &dragged, const QString &target);

// A hotkey as the context menu receives it (the record as it is at the moment the menu opens).
Json hotkeyRecord(const HotkeyEntry &hotkey);
Json menuRequest(const QString &kind, const HotkeyEntry &hotkey, QPointF pos);
// Tiles and rows pass their pointer position clamped to the view's far edges.
QPointF clampMenuPoint(QPointF pointer, QSizeF view);

// Geometry of a section body for a width: columns, item size and gaps.
struct Metrics {
    int columns = 1;
    qreal itemWidth = 0;
    qreal itemHeight = 0;
    qreal gap = 0;
};
// "grid": tiles up to 135 px wide, as many per row as fit; "list": rows at least 200 px wide.
Metrics deckMetrics(const QString &view, qreal width);
// Pin cards: 48 x 48, wrapping.
Metrics pinMetrics(qreal width);

struct Layout {
    QList<QRectF> items; // one per visible item, in slot order
    QList<QRectF> heads; // one per group when the groups carry heads
    qreal height = 0;
};
inline constexpr qreal kHeadHeight = 28;
inline constexpr qreal kHeadGap = 4;   // between a head and its tiles
inline constexpr qreal kGroupGap = 16; // between one group's tiles and the next head
Layout layoutItems(const Metrics &metrics, const QList<int> &groupSizes, bool withHeads);

// The first rectangle that contains the point, edges included; -1 for none.
int rectAt(const QList<QRectF> &rects, QPointF point);

// Scroll arrows of the tab strip and the distance one arrow click scrolls.
bool tabArrowLeft(qreal offset);
bool tabArrowRight(qreal offset, qreal visibleWidth, qreal contentWidth);
qreal tabScrollStep(qreal visibleWidth);

} // namespace kumopad::deck
