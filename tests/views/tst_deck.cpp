/*
 * Checks a deck of hotkeys at three levels: pure rules on a State, item models on a live container
 * with a fake peer, and the QML panel in a window. The first two levels share one sample of six
 * hotkeys, so an id such as "e" means the same in their tables. A test sets up the peer, calls
 * start() and settle() so that connecting fills the store, and edits state after that. Results are
 * read back from roles, signals, stored profiles, rendered items or the requests the peer
 * received. Expected texts are English, hence the language setting.
 */
#include "views/deckmodel.h"
#include "views/deckpinnedmodel.h"
#include "views/deckrules.h"
#include "views/firefeedback.h"
#include "views/reorder.h"

#include "testmain.h"
#include "viewharness.h"

#include <QAccessible>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace kumopad;
using namespace kumopad::testing;

namespace {

// Leaving out cat gives no category at all. That is not the same as a category id nobody defines,
// and the rules tell the two apart: compare d with e in sampleState().
HotkeyEntry hotkey(const QString &id, const QString &name, const std::optional<QString> &cat = {},
                   const QString &key = {}) {
    HotkeyEntry h;
    h.id = id;
    h.name = name;
    h.cat = cat;
    h.key = key;
    return h;
}

Category category(const QString &id, const QString &name) {
    Category c;
    c.id = id;
    c.name = name;
    return c;
}

// Two categories; d and f have none; e names a category that no longer exists.
State sampleState() {
    // Names and key texts split this deck under search: "smile" finds a and f, "shift" finds c
    // through its key, and "s" finds a, c and f. Changing a name, key or category here shifts
    // expected lists in the rule tests and in the model tests.
    State s;
    s.categories = {category("c1", "Face"), category("c2", "Motion")};
    s.hotkeys = {hotkey("a", "Smile", QStringLiteral("c1"), "Ctrl + 1"),
                 hotkey("b", "Angry", QStringLiteral("c1")),
                 hotkey("c", "Wave", QStringLiteral("c2"), "Shift + W"),
                 hotkey("d", "Nod"),
                 hotkey("e", "Blink", QStringLiteral("gone"), "F5"),
                 hotkey("f", "Smile big")};
    return s;
}

// The indices are positions in s.hotkeys, not rows of a view, so they must have been computed from
// this same State. Their order is kept, which lets a test compare the order a rule produced.
QStringList idsOf(const State &s, const QList<int> &indices) {
    QStringList out;
    for (int i : indices)
        out << s.hotkeys[i].id;
    return out;
}

// Reads the ids through data(), as a view would, in row order. In a grouped deck the rows run
// group after group, which is why f comes before e in the expectations below although it follows e
// in the deck.
QStringList modelIds(const QAbstractItemModel &m) {
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.index(r, 0).data(DeckItemsModel::HotkeyIdRole).toString();
    return out;
}

// Returns the place the model currently assigns to the hotkey, so during a drag it gives the slot
// of the preview. Take the value before a drag if the old place is needed later; the rectangle is
// a copy and does not follow the model.
QRectF slotOf(const DeckItemsModel &m, const QString &id) {
    const QModelIndex at = m.index(m.rowOf(id), 0);
    return {at.data(DeckItemsModel::SlotXRole).toReal(),
            at.data(DeckItemsModel::SlotYRole).toReal(),
            at.data(DeckItemsModel::SlotWidthRole).toReal(),
            at.data(DeckItemsModel::SlotHeightRole).toReal()};
}

// Items of the visual tree below `root` with that objectName (Repeater delegates are not QObject
// children of the view, so findChildren does not see them).
QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &name) {
    // Walks depth first: a match is listed before its own descendants, which are searched as well,
    // and root itself is not tested. The result follows the order of childItems(), on which tests
    // that index into the list rely.
    QList<QQuickItem *> out;
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            out << child;
        out += itemsNamed(child, name);
    }
    return out;
}

// A container whose default instance serves the sample deck's hotkeys and is connected; the
// categories, bindings and order are then set in the state as the model file would give them.
struct DeckRig {
    // Tests declare their models after the rig, so the models are destroyed first, while the
    // services they were given still exist. Keep that order in new tests.
    UiHarness ui;

    // The peer's list must be in place before start(), and settle() must come before setState(),
    // because the edit looks for hotkeys that connecting has put in the store. Category and key
    // are not passed to vtsHotkey(), so they are filled in by that later step.
    DeckRig() {
        ui.configure(Json{{"language", "English"}});
        Json list = Json::array();
        // The loop binds to a member of the returned temporary, which keeps the whole State alive
        // until the loop ends. Going through a function that returns a reference instead would not
        // extend its life in this way.
        for (const auto &h : sampleState().hotkeys)
            list.push_back(vtsHotkey(h.id, h.name));
        ui.peer(8001).hotkeys = list;
        ui.start();
        ui.settle();
        const State sample = sampleState();
        ui.store->setState([&](State &s) {
            s.categories = sample.categories;
            // Entries are matched by id and just these two fields are copied, so whatever else
            // connecting stored in an entry is kept.
            for (auto &h : s.hotkeys)
                if (const HotkeyEntry *from = sample.hotkey(h.id)) {
                    h.cat = from->cat;
                    h.key = from->key;
                }
        });
        // Forgets the requests made while connecting, so what a test finds at the peer was caused
        // by the test itself.
        ui.peer(8001).clearSent();
    }
    AppStore &store() { return *ui.store; }
    Services &services() { return *ui.services; }
    // Goes through setState(), so that models listening to the store hear of the change as they
    // would in the application. An id that matches nothing leaves the hotkeys as they are.
    void edit(const QString &id, const std::function<void(HotkeyEntry &)> &fn) {
        store().setState([&](State &s) {
            for (auto &h : s.hotkeys)
                if (h.id == id)
                    fn(h);
        });
    }
    // One entry per trigger request since the last clearSent(). A request without an id still adds
    // an empty string, so the size of the list remains a true count of requests.
    QStringList triggersSent() {
        QStringList out;
        for (const auto &s : ui.peer(8001).sentOf(QStringLiteral("HotkeyTriggerRequest")))
            out << toQt(s.data().value("hotkeyID", ""));
        return out;
    }
    // A list of the current model's stored profile.
    QStringList storedList(const char *key) {
        // Needs a current model, whose id selects the profile. Reading the configuration instead
        // of the state is what proves that a change was also stored; a key the profile does not
        // hold gives an empty list.
        const Json profile =
            ui.config.getModelProfile(*store().state().currentModelId).value_or(Json());
        QStringList out;
        for (const auto &v : profile.value(key, Json::array()))
            out << toQt(v.get<std::string>());
        return out;
    }
};

} // namespace

// ---- rules without a view ---------------------------------------------------------------------

class DeckRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every click outcome but a delivered fire shakes; only unmet conditions flash the badge.
    void feedbackForEachOutcome_data() {
        // Qt Test runs this slot before the one of the same name without "_data" and then runs
        // that one once per row. Column names and types must match the QFETCH lines there, or the
        // fetch fails at run time.
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("shakes");
        QTest::addColumn<bool>("flashes");
        // The outcome travels as an int and is cast back in the test, so the enum needs no
        // registration with the meta type system.
        QTest::newRow("fired") << int(FireOutcome::Fired) << false << false;
        QTest::newRow("not delivered") << int(FireOutcome::NotDelivered) << true << false;
        QTest::newRow("locked") << int(FireOutcome::Locked) << true << false;
        QTest::newRow("cooling") << int(FireOutcome::Cooling) << true << false;
        QTest::newRow("conditions unmet") << int(FireOutcome::ConditionsUnmet) << true << true;
        QTest::newRow("unknown") << int(FireOutcome::Unknown) << true << false;
    }
    void feedbackForEachOutcome() {
        QFETCH(int, outcome);
        QFETCH(bool, shakes);
        QFETCH(bool, flashes);
        const FireFeedback feedback = feedbackFor(FireOutcome(outcome));
        QCOMPARE(feedback.shake, shakes);
        QCOMPARE(feedback.flashConditions, flashes);
    }

    // The expected lists follow one rule: hotkeys named in the order come first, in that order,
    // and the rest follow as they stand in the deck. Tab and query then decide which of them
    // remain.
    void filterAndOrder_data() {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("expected");
        const QStringList none;
        QTest::newRow("all, no order: deck order")
            << "all"
            << "" << none << QStringList{"a", "b", "c", "d", "e", "f"};
        // The order names f, c and a, so these lead. The leftover b, d and e share the same rank
        // and keep their deck order, giving f, c, a, b, d, e.
        QTest::newRow("unordered ids after ordered ones, ties in deck order")
            << "all"
            << "" << QStringList{"f", "c", "a"} << QStringList{"f", "c", "a", "b", "d", "e"};
        QTest::newRow("category tab") << "c1"
                                      << "" << none << QStringList{"a", "b"};
        // e has a category id, "gone", that is missing from the list of categories. It therefore
        // appears on no category tab and not here either, but still shows on the All tab.
        QTest::newRow("uncategorized leaves out a dangling category")
            << "uncat"
            << "" << none << QStringList{"d", "f"};
        QTest::newRow("tab of a deleted category") << "c9"
                                                   << "" << none << QStringList{};
        QTest::newRow("only spaces filter nothing")
            << "all"
            << "   " << none << QStringList{"a", "b", "c", "d", "e", "f"};
        // "smile " with its space matches "Smile big" but not "Smile", which ends before any
        // space. So the query is not trimmed for matching, although a query of spaces alone, as in
        // the row above, counts as no query.
        QTest::newRow("trailing space is kept") << "all"
                                                << "smile " << none << QStringList{"f"};
        QTest::newRow("key text in any case") << "all"
                                              << "SHIFT" << none << QStringList{"c"};
        // Both a and f match whatever the case. f comes first because the order names it, while a
        // is unlisted and falls behind it despite its earlier place in the deck.
        QTest::newRow("name in any case, then order")
            << "all"
            << "SMILE" << QStringList{"f"} << QStringList{"f", "a"};
        // Both filters must pass: the key text "Ctrl + 1" matches a, which is also in c1. The
        // search looks at key texts as well as names, since no name contains this query.
        QTest::newRow("tab and search together") << "c1"
                                                 << "ctrl + 1" << none << QStringList{"a"};
    }
    void filterAndOrder() {
        QFETCH(QString, tab);
        QFETCH(QString, query);
        QFETCH(QStringList, order);
        State s = sampleState();
        s.activeTab = tab;
        s.searchQuery = query;
        s.hotkeyOrder = order;
        QFETCH(QStringList, expected);
        QCOMPARE(idsOf(s, deck::visibleHotkeys(s)), expected);
    }

    void grouping_data() {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("order");
        // key/title:members, "~" for the "Uncategorized" title.
        QTest::addColumn<QStringList>("expected");
        // With the order d, c, a the visible sequence is d, c, a, b, e, f. Groups open as their
        // first member turns up, so uncat leads and later collects f, then come c2, c1 with a and
        // b, and the unknown category "gone".
        QTest::newRow("groups in the order of their first member")
            << "all"
            << "" << QStringList{"d", "c", "a"}
            << QStringList{"uncat/~:d,f", "c2/Motion:c", "c1/Face:a,b", "gone/~:e"};
        // The search leaves f and a, with f first through the order, so the uncategorized group
        // comes before Face. Groups without a match, here c2 and "gone", do not appear at all.
        QTest::newRow("a search keeps only groups with matches, by first match")
            << "all"
            << "smile" << QStringList{"f"} << QStringList{"uncat/~:f", "c1/Face:a"};
        QTest::newRow("another tab is one group keyed by the tab")
            << "c1"
            << "" << QStringList{} << QStringList{"c1/Face:a,b"};
    }
    void grouping() {
        QFETCH(QString, tab);
        QFETCH(QString, query);
        QFETCH(QStringList, order);
        State s = sampleState();
        s.activeTab = tab;
        s.searchQuery = query;
        s.hotkeyOrder = order;
        QList<int> grouped;
        // groupsOf() also fills grouped with the visible indices rearranged so that each group is
        // one unbroken run. A group's first and count are positions in that list, not in the one
        // passed in.
        const auto groups = deck::groupsOf(s, deck::visibleHotkeys(s), &grouped);
        QStringList actual;
        for (const auto &g : groups) {
            const QStringList members = idsOf(s, grouped.mid(g.first, g.count));
            // Passing all three strings to one arg() call replaces the markers in a single pass,
            // so a "%1" inside a title or id would not be taken for another marker.
            actual << QStringLiteral("%1/%2:%3")
                          .arg(g.key, g.uncategorized ? QStringLiteral("~") : g.title,
                               members.join(','));
        }
        QFETCH(QStringList, expected);
        QCOMPARE(actual, expected);
    }

    void tabsAndEmptyState_data() {
        QTest::addColumn<QString>("deckKind");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<QString>("empty");
        // a and b count for c1, c for c2, d and f for uncat. e belongs to none of these, so the
        // counts add up to five of the six hotkeys, and they do not depend on the active tab. The
        // All tab carries -1 in place of a count.
        QTest::newRow("counts over the whole deck; dangling category not uncategorized")
            << "sample"
            << "c2" << QStringList{"all:-1", "c1:2", "c2:1", "uncat:2"} << "";
        QTest::newRow("no uncategorized tab when every hotkey has a category")
            << "categorized"
            << "all" << QStringList{"all:-1", "c1:2", "c2:1"} << "";
        // An empty deck yields no tabs, not even "all", and its own message key. The row for tab
        // c9 below differs: hotkeys exist there but none is visible, so the strip stays and the
        // message is another one.
        QTest::newRow("no hotkeys: no strip, not connected") << "empty"
                                                             << "all" << QStringList{} << "hkEmpty";
        QTest::newRow("hotkeys but none on the tab")
            << "sample"
            << "c9" << QStringList{"all:-1", "c1:2", "c2:1", "uncat:2"} << "hkNoMatch";
    }
    void tabsAndEmptyState() {
        QFETCH(QString, deckKind);
        State s = sampleState();
        if (deckKind == "empty")
            s.hotkeys.clear();
        if (deckKind == "categorized")
            s.hotkeys.remove(3, 3); // d, e, f
        QFETCH(QString, tab);
        s.activeTab = tab;
        QStringList actual;
        for (const auto &t : deck::tabsOf(s))
            actual << QStringLiteral("%1:%2").arg(t.value).arg(t.count);
        QFETCH(QStringList, tabs);
        QCOMPARE(actual, tabs);
        QFETCH(QString, empty);
        // The second argument is the number of hotkeys left after tab and search. With it the rule
        // can tell an empty deck from a deck whose hotkeys are all filtered out; an empty result
        // means there is nothing to explain.
        QCOMPARE(deck::emptyKey(s, int(deck::visibleHotkeys(s).size())), empty);
    }

    // The dragged hotkey is a, which is in c1, in each row. The tab column is the page it is
    // dragged from, and target is the tab it is dropped on.
    void dropOnTab_data() {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("changes");
        const int nothing = int(deck::TabDrop::Nothing), move = int(deck::TabDrop::Move),
                  refuse = int(deck::TabDrop::Refuse);
        QTest::newRow("to another category") << "c1" << false << "c2" << move << R"({"cat":"c2"})";
        // Dropping on uncat must produce an explicit null. Leaving "cat" out of the changes would
        // say nothing about the category instead of clearing it.
        QTest::newRow("to uncategorized removes it")
            << "c1" << false << "uncat" << move << R"({"cat":null})";
        QTest::newRow("own category's tab") << "c1" << false << "c1" << nothing << "";
        // The lock is judged before the question whether the target is the hotkey's own tab. The
        // same drop without the lock, one row up, does nothing.
        QTest::newRow("locked on its own tab shakes") << "c1" << true << "c1" << refuse << "";
        QTest::newRow("locked on another tab shakes") << "c1" << true << "c2" << refuse << "";
        QTest::newRow("no targets on the All tab") << "all" << false << "c2" << nothing << "";
        QTest::newRow("All is never a target") << "c1" << false << "all" << nothing << "";
    }
    void dropOnTab() {
        State s = sampleState();
        QFETCH(QString, tab);
        s.activeTab = tab;
        QFETCH(bool, locked);
        s.hotkeys[0].locked = locked;
        QFETCH(QString, target);
        const auto result = deck::tabDrop(s, QStringLiteral("a"), target);
        QFETCH(int, outcome);
        QCOMPARE(int(result.outcome), outcome);
        QFETCH(QString, changes);
        // The changes mean something for a move alone, so for the other outcomes an empty string
        // is compared and the content of result.changes is left unchecked.
        QCOMPARE(result.outcome == deck::TabDrop::Move ? dumpQt(result.changes) : QString(),
                 changes);
    }

    void dropOnTile_data() {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("reorders");
        QTest::newRow("same category") << "all"
                                       << "a"
                                       << "b" << true;
        QTest::newRow("other category") << "all"
                                        << "a"
                                        << "c" << false;
        QTest::newRow("both uncategorized") << "all"
                                            << "d"
                                            << "f" << true;
        // Both would be titled "Uncategorized", yet they sit in different groups, "gone" and
        // uncat. A drop from one to the other must not count as a reorder within a group.
        QTest::newRow("dangling category apart from uncategorized") << "all"
                                                                    << "e"
                                                                    << "d" << false;
        // Off the All tab the page is a single group, so the drop reorders without a comparison of
        // groups.
        QTest::newRow("any two on a category tab") << "uncat"
                                                   << "d"
                                                   << "f" << true;
        QTest::newRow("onto itself") << "all"
                                     << "a"
                                     << "a" << false;
    }
    void dropOnTile() {
        State s = sampleState();
        QFETCH(QString, tab);
        s.activeTab = tab;
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        QFETCH(bool, reorders);
        QCOMPARE(deck::tileDropReorders(s, dragged, target), reorders);
    }

    void bindingText_data() {
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("showBindings");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("shown");
        QTest::newRow("tile with a key") << "grid" << true << "F5" << true;
        // An empty key still counts as shown in the grid, because a tile has a text for it, while
        // a list row leaves the place blank. The model test that turns bindings off depends on
        // this: all six of its rows change, including those without a key.
        QTest::newRow("tile without a key says Not set") << "grid" << true << "" << true;
        QTest::newRow("row without a key shows nothing") << "list" << true << "" << false;
        QTest::newRow("row with a key") << "list" << true << "F5" << true;
        QTest::newRow("bindings off") << "grid" << false << "F5" << false;
    }
    void bindingText() {
        QFETCH(QString, view);
        QFETCH(bool, showBindings);
        QFETCH(QString, key);
        QFETCH(bool, shown);
        QCOMPARE(deck::bindingShown(view, showBindings, key), shown);
    }

    void metrics_data() {
        QTest::addColumn<QString>("view");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<qreal>("itemWidth");
        // The gap between items is 8. Five tiles leave 600 - 4 * 8 = 568, which gives 113.6 each;
        // four tiles would be 144 wide and exceed the 135 limit. Tiles take the smallest column
        // count that keeps them within it.
        QTest::newRow("tiles up to 135 px fill the row") << "grid" << 600.0 << 5 << 113.6;
        // 2 * 135 + 8 = 278, so two tiles reach the limit exactly and no third column is added.
        QTest::newRow("exactly two tiles of 135") << "grid" << 278.0 << 2 << 135.0;
        QTest::newRow("narrower than one tile") << "grid" << 100.0 << 1 << 100.0;
        QTest::newRow("one row of at least 200") << "list" << 407.0 << 1 << 407.0;
        // Two rows of 200 with a gap of 8 need 408. One unit less, as in the row above, leaves a
        // single column that takes the whole 407. Here 200 is a lower bound, whereas the 135 of a
        // tile is an upper one.
        QTest::newRow("two rows of 200") << "list" << 408.0 << 2 << 200.0;
        // Three pins need 3 * 48 + 2 * 8 = 160, so at 159 only two fit. Pins keep their 48 and
        // leave the remaining width unused, unlike tiles and list rows.
        QTest::newRow("pins of 48 with 8 between") << "pin" << 159.0 << 2 << 48.0;
        QTest::newRow("three pins fit exactly") << "pin" << 160.0 << 3 << 48.0;
    }
    void metrics() {
        QFETCH(QString, view);
        QFETCH(qreal, width);
        const deck::Metrics m =
            view == "pin" ? deck::pinMetrics(width) : deck::deckMetrics(view, width);
        QFETCH(int, columns);
        QCOMPARE(m.columns, columns);
        QFETCH(qreal, itemWidth);
        QCOMPARE(m.itemWidth, itemWidth);
    }

    void layoutStacksGroupsUnderTheirHeads() {
        const deck::Metrics m = deck::deckMetrics(QStringLiteral("grid"), 278); // 2 columns
        // Groups of three and one in two columns: the first takes two rows, with its third item
        // alone in the second, and the fourth item starts a new row under its own head even though
        // the row above has room.
        const deck::Layout l = deck::layoutItems(m, {3, 1}, true);
        QCOMPARE(l.items.size(), 4);
        QCOMPARE(l.heads.size(), 2);
        const qreal firstRow = deck::kHeadHeight + deck::kHeadGap;
        QCOMPARE(l.items[1].topLeft(), QPointF(135 + m.gap, firstRow));
        QCOMPARE(l.items[2].topLeft(), QPointF(0, firstRow + m.itemHeight + m.gap));
        // Below the first head lie two rows and the one gap between them. The group gap follows
        // the last row directly, so no item gap may be added in front of it.
        const qreal secondHead = firstRow + 2 * m.itemHeight + m.gap + deck::kGroupGap;
        QCOMPARE(l.heads[1].top(), secondHead);
        QCOMPARE(l.items[3].top(), secondHead + deck::kHeadHeight + deck::kHeadGap);
        // The layout ends at the bottom edge of the last item, with no gap after it. The scrolling
        // test relies on a content height that matches the slots.
        QCOMPARE(l.height, l.items[3].bottom());
        // Without heads the same groups start right at the top.
        QCOMPARE(deck::layoutItems(m, {3, 1}, false).items[0].top(), 0.0);
    }

    void pointGeometry_data() {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("containing");
        QTest::addColumn<int>("closest");
        // Two 10 x 10 squares at x 0 and x 20.
        QTest::newRow("inside the first") << QPointF(5, 5) << 0 << 0;
        // The point lies on the left and the bottom edge of the second square at once, so both
        // edges count as inside.
        QTest::newRow("on the second's left edge") << QPointF(20, 10) << 1 << 1;
        // The centres are at x 5 and x 25. From 16 the distances are 11 and 9, so the second is
        // closer though the point is in neither square.
        QTest::newRow("between them, nearer the second") << QPointF(16, 5) << -1 << 1;
        // At 15 both centres are 10 away. The earlier rectangle wins the tie, which keeps the
        // result independent of anything but the order of the list.
        QTest::newRow("halfway goes to the earlier") << QPointF(15, 5) << -1 << 0;
    }
    void pointGeometry() {
        const QList<QRectF> rects{QRectF(0, 0, 10, 10), QRectF(20, 0, 10, 10)};
        QFETCH(QPointF, point);
        QFETCH(int, containing);
        QCOMPARE(deck::rectAt(rects, point), containing);
        QFETCH(int, closest);
        QCOMPARE(reorder::closestCentre(rects, point), closest);
    }

    void menuPointAndTabArrows() {
        // In an area of 1000 x 800 the largest allowed position is (770, 480), that is 230 from
        // the right and 320 from the bottom. Each axis is limited separately: 900 becomes 770
        // while its y of 50 stays.
        QCOMPARE(deck::clampMenuPoint({900, 50}, {1000, 800}), QPointF(770, 50));
        QCOMPARE(deck::clampMenuPoint({40, 700}, {1000, 800}), QPointF(40, 480));
        QCOMPARE(deck::clampMenuPoint({40, 50}, {1000, 800}), QPointF(40, 50));

        QVERIFY(!deck::tabArrowLeft(4));
        QVERIFY(deck::tabArrowLeft(4.5));
        // The arguments are scroll position, visible width and content width. 305 - 300 - 0 leaves
        // 5 hidden on the right and shows the arrow; 4 does not. The left arrow has the same
        // tolerance of 4, which has to be exceeded.
        QVERIFY(deck::tabArrowRight(0, 300, 305));
        QVERIFY(!deck::tabArrowRight(0, 300, 304));
        QVERIFY(!deck::tabArrowRight(96, 300, 400)); // 4 px left on the right
        // A step is 70 percent of the visible width but at least 150: 400 gives 280, while 100
        // would give 70 and is raised to 150.
        QCOMPARE(deck::tabScrollStep(100), 150.0);
        QCOMPARE(deck::tabScrollStep(400), 280.0);
    }

    void menuRequestCarriesTheHotkeyAsItIs() {
        HotkeyEntry h = hotkey("a", "Smile", QStringLiteral("c1"), "F1");
        h.locked = true;
        h.cooldown = 2;
        const Json request = deck::menuRequest(QStringLiteral("hotkey"), h, {12, 34});
        QCOMPARE(toQt(request.value("kind", "")), QStringLiteral("hotkey"));
        QCOMPARE_JSON(request.at("pos"), (Json{{"x", 12.0}, {"y", 34.0}}));
        const Json &target = request.at("target");
        QCOMPARE(toQt(target.value("id", "")), QStringLiteral("a"));
        // The fallbacks here differ from the expected values on purpose of the check: with false
        // as the default, a request without "locked" fails the comparison instead of passing
        // unnoticed.
        QCOMPARE(target.value("locked", false), true);
        QCOMPARE(target.value("cooldown", 0.0), 2.0);
        QCOMPARE(toQt(target.value("cat", "")), QStringLiteral("c1"));
        // A hotkey without an icon must carry the key with a null value. at() throws if the key is
        // absent, so leaving it out would not pass.
        QVERIFY(target.at("icon").is_null());
    }
};

// ---- the models on a live container -----------------------------------------------------------

class DeckModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowsKeepTheirIdentityAndAnnounceOnlyWhatChanged() {
        DeckRig rig;
        DeckModel model(&rig.services(), rig.ui.engine.get());
        // The tester is kept in a local variable so that it watches the model through all the
        // changes below; a discarded result would end with this statement.
        const auto tester = conformanceTester(&model);
        // The width comes from the view in the application. Without a view the test has to supply
        // it, and 600 gives five columns, so a group of two sits in one row.
        model.setLayoutWidth(600);
        QCOMPARE(modelIds(model), (QStringList{"a", "b", "c", "d", "f", "e"})); // grouped
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

        rig.edit(QStringLiteral("c"), [](HotkeyEntry &h) { h.enabled = true; });
        QCOMPARE(changed.size(), 1);
        // Argument 0 of dataChanged is the first changed index and argument 2 the list of roles.
        // The exact list matters: a single role means views need not read the rest of the row
        // again.
        QCOMPARE(changed[0].at(0).toModelIndex().row(), model.rowOf(QStringLiteral("c")));
        QCOMPARE(changed[0].at(2).value<QList<int>>(), QList<int>{DeckItemsModel::HotkeyOnRole});

        // A reorder moves rows; the rows whose slot changed say so, nothing else.
        changed.clear();
        // b takes a's place and a moves one column to the right. Both stay in the same line of
        // tiles, so the x of these two slots changes and y and size do not, which explains the two
        // announcements with one role each.
        rig.services().profiles().reorderHotkeys(QStringLiteral("b"), QStringLiteral("a"));
        QCOMPARE(modelIds(model), (QStringList{"b", "a", "c", "d", "f", "e"}));
        QVERIFY(!moved.isEmpty());
        QCOMPARE(changed.size(), 2);
        for (const auto &args : changed)
            QCOMPARE(args.at(2).value<QList<int>>(), (QList<int>{DeckItemsModel::SlotXRole}));

        // A search drops rows and brings them back.
        rig.services().ui().setSearchQuery(QStringLiteral("smile"));
        QCOMPARE(modelIds(model), (QStringList{"a", "f"}));
        QVERIFY(!removed.isEmpty());
        QCOMPARE(model.emptyKey(), QString());
        rig.services().ui().setSearchQuery(QStringLiteral("zzz"));
        QCOMPARE(model.count(), 0);
        QCOMPARE(model.emptyKey(), QStringLiteral("hkNoMatch"));

        // Clearing the search brings rows back and may announce changes of its own, so the spy is
        // emptied after it and before the bindings are switched.
        rig.services().ui().setSearchQuery({});
        changed.clear();
        rig.services().settings().setShowBindings(false);
        QCOMPARE(changed.size(), 6); // every row's key text hides: one announcement each
        for (int r = 0; r < model.rowCount(); ++r)
            QVERIFY(!model.index(r).data(DeckItemsModel::KeyShownRole).toBool());
        // A reset would make views drop their delegates and with them focus and running
        // animations. The spy has watched since the first change, so this covers the reorder, both
        // searches and the bindings switch together.
        QCOMPARE(reset.size(), 0);
    }

    // The model keeps what it looks up per hotkey between keystrokes; a change of the deck
    // itself while a search or a tab is active must still reach the rows and heads.
    void deckChangesReachAFilteredView_data() {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("change");
        // "Wave" becomes "Smile wave", so c has to join a and f in the result. A model that still
        // searched the old name would miss it.
        QTest::newRow("renamed into the search") << "all"
                                                 << "smile" << 0;
        QTest::newRow("reordered under a search") << "all"
                                                  << "smile" << 1;
        // "s" matches a, c and f, so the Face group stays visible through a. The rows do not
        // change in this case; the head's title is what has to follow.
        QTest::newRow("category renamed under a search") << "all"
                                                         << "s" << 2;
        // d joins a and b on the c1 page. That page has no heads, so the list of titles is
        // expected to be empty.
        QTest::newRow("moved into the active tab") << "c1"
                                                   << "" << 3;
    }
    void deckChangesReachAFilteredView() {
        QFETCH(QString, tab);
        QFETCH(QString, search);
        QFETCH(int, change);
        DeckRig rig;
        DeckModel model(&rig.services(), rig.ui.engine.get());
        model.setLayoutWidth(600);
        rig.services().ui().setActiveTab(tab);
        rig.services().ui().setSearchQuery(search);
        // Taken after tab and search are active and before the change, so that the later
        // comparison shows the effect of the change alone.
        const QStringList before = modelIds(model);
        switch (change) {
        case 0:
            rig.edit(QStringLiteral("c"),
                     [](HotkeyEntry &h) { h.name = QStringLiteral("Smile wave"); });
            break;
        case 1:
            rig.services().profiles().reorderHotkeys(QStringLiteral("f"), QStringLiteral("a"));
            break;
        case 2:
            rig.store().setState([](State &s) { s.categories[0].name = QStringLiteral("Faces"); });
            break;
        case 3:
            rig.edit(QStringLiteral("d"), [](HotkeyEntry &h) { h.cat = QStringLiteral("c1"); });
            break;
        }
        const State &state = rig.store().state();
        // The expectation is computed afresh from the state with the plain rules, while the model
        // may use what it kept from before. Any stale value in the model shows up as a difference
        // between the two.
        QList<int> grouped;
        const QList<deck::Group> groups =
            deck::groupsOf(state, deck::visibleHotkeys(state), &grouped);
        QCOMPARE(modelIds(model), idsOf(state, grouped));
        // Guards against a case that would pass because nothing happened. Renaming a category,
        // case 2, rightly leaves the ids alone and is checked through the titles.
        if (change != 2)
            QVERIFY(modelIds(model) != before);
        QStringList titles, expected;
        for (const QVariant &h : model.heads())
            titles << h.toMap().value("title").toString();
        if (model.grouped())
            for (const auto &g : groups)
                expected << g.title;
        QCOMPARE(titles, expected);
        QCOMPARE(model.tabs().size(), deck::tabsOf(state).size());
    }

    // A search drops and brings back rows in runs of neighbours, one announcement per run.
    void searchAnnouncesRunsOfRows() {
        DeckRig rig;
        DeckModel model(&rig.services(), rig.ui.engine.get());
        model.setLayoutWidth(600);
        QCOMPARE(modelIds(model), (QStringList{"a", "b", "c", "d", "f", "e"}));
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        rig.services().ui().setSearchQuery(QStringLiteral("smile"));
        QCOMPARE(modelIds(model), (QStringList{"a", "f"}));
        // The rows are a0, b1, c2, d3, f4, e5. The run at the end goes first, so row 5 is
        // announced before rows 1 to 3 and the earlier numbers are still right when their turn
        // comes.
        QCOMPARE(removed.size(), 2); // b, c, d and e
        QCOMPARE(removed[0].at(1).toInt(), 5);
        QCOMPARE(removed[1].at(1).toInt(), 1);
        QCOMPARE(removed[1].at(2).toInt(), 3);
        rig.services().ui().setSearchQuery({});
        QCOMPARE(modelIds(model), (QStringList{"a", "b", "c", "d", "f", "e"}));
        // Rows return from the front: first b, c and d at 1 to 3, which moves f to 4, and then e
        // at 5. Arguments 1 and 2 are the first and last row of a run.
        QCOMPARE(inserted.size(), 2);
        QCOMPARE(inserted[0].at(1).toInt(), 1);
        QCOMPARE(inserted[0].at(2).toInt(), 3);
    }

    // Rows far outside the part in sight are not shown; scrolling announces only the rows that
    // come into or go out of reach.
    void rowsNearTheViewAreShown() {
        DeckRig rig;
        DeckModel model(&rig.services(), rig.ui.engine.get());
        model.setLayoutWidth(270); // two tiles a row: the deck is far taller than the view
        auto shown = [&] {
            QStringList out;
            for (int r = 0; r < model.rowCount(); ++r)
                if (model.index(r).data(DeckItemsModel::ShownRole).toBool())
                    out << model.index(r).data(DeckItemsModel::HotkeyIdRole).toString();
            return out;
        };
        // A height of zero means that the view has not been measured yet. Hiding rows then would
        // leave the deck blank until the first measurement.
        QCOMPARE(shown(), modelIds(model)); // no view height yet: everything
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setViewHeight(10);
        const QStringList atTop = shown();
        QVERIFY(atTop.contains("a"));
        QVERIFY(!atTop.contains("e"));
        for (const auto &args : changed)
            QCOMPARE(args.at(2).value<QList<int>>(), QList<int>{DeckItemsModel::ShownRole});
        // Everything was shown before, so each row now hidden has flipped once. The sum also shows
        // that the rows are announced one by one and that rows which stay shown are silent.
        QCOMPARE(changed.size(), model.rowCount() - atTop.size());

        changed.clear();
        // Scrolls to the end: with a view height of 10, this top places the lower edge of the view
        // on the lower edge of the content.
        model.setViewTop(model.contentHeight() - 10);
        const QStringList atBottom = shown();
        QVERIFY(atBottom.contains("e"));
        QVERIFY(!atBottom.contains("a"));
        for (int r = 0; r < model.rowCount(); ++r) {
            const QRectF slot =
                slotOf(model, model.index(r).data(DeckItemsModel::HotkeyIdRole).toString());
            // The rule restated by hand: a slot counts as near if it touches the view extended by
            // kViewMargin above and below, edges included. The 10 is the height set earlier in
            // this test and must change with it.
            const bool near = slot.bottom() >= model.viewTop() - DeckItemsModel::kViewMargin &&
                              slot.top() <= model.viewTop() + 10 + DeckItemsModel::kViewMargin;
            QCOMPARE(model.index(r).data(DeckItemsModel::ShownRole).toBool(), near);
        }
        int flipped = 0;
        // Counts the rows that are shown in exactly one of the two positions. Rows shown in both
        // or in neither must not have been announced by the scroll.
        for (const auto &id : modelIds(model))
            flipped += atTop.contains(id) != atBottom.contains(id);
        QCOMPARE(changed.size(), flipped);
    }

    void headsTabsAndViewFollowTheState() {
        DeckRig rig;
        DeckModel model(&rig.services(), rig.ui.engine.get());
        model.setLayoutWidth(600);
        QCOMPARE(model.heads().size(), 4);
        QCOMPARE(model.heads()[0].toMap().value("title").toString(), QStringLiteral("Face"));
        // The group of the unknown category is flagged as uncategorized so that its head gets that
        // title, but it stays apart from the group of d and f. That makes four heads for three
        // kinds of title.
        QVERIFY(model.heads()[3].toMap().value("uncategorized").toBool()); // the dangling one
        QCOMPARE(model.totalCount(), 6);
        QCOMPARE(model.tabs().size(), 4);
        const qreal gridHeight = model.contentHeight();

        QSignalSpy view(&model, &DeckModel::viewChanged);
        rig.services().settings().setHotkeyView(QStringLiteral("list"));
        QCOMPARE(view.size(), 1);
        QCOMPARE(model.view(), QStringLiteral("list"));
        QVERIFY(model.contentHeight() < gridHeight);

        rig.services().ui().setActiveTab(QStringLiteral("c1"));
        QVERIFY(!model.grouped());
        QVERIFY(model.heads().isEmpty());
        QCOMPARE(modelIds(model), (QStringList{"a", "b"}));
        // The total counts the whole deck, not the two rows left on this page, so it does not move
        // with the active tab.
        QCOMPARE(model.totalCount(), 6);
    }

    // The order lists follow one move rule: the dragged id is taken out and put in at the index
    // the target had before. For d onto f that index is 5, so d ends behind f; for b onto a it is
    // 0, so b ends in front.
    void dragMakesRoomAndDropsByTheMoveRule_data() {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("over");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QString>("dropId");
        QTest::addColumn<QStringList>("after");
        const QStringList all{"a", "b", "c", "d", "e", "f"};
        QTest::newRow("within a group, downwards")
            << "d"
            << "f" << all << "f" << QStringList{"a", "b", "c", "e", "f", "d"};
        QTest::newRow("within a group, upwards")
            << "b"
            << "a" << all << "a" << QStringList{"b", "a", "c", "d", "e", "f"};
        QTest::newRow("closest tile in another group changes nothing") << "a"
                                                                       << "c" << all << "" << all;
        // f is visible but missing from the order, so the drag still names a drop place while the
        // drop leaves the stored order as it is. The missing id is not added.
        QTest::newRow("a hotkey the order does not hold stays put")
            << "f"
            << "d" << QStringList{"a", "b", "c", "d", "e"} << "d"
            << QStringList{"a", "b", "c", "d", "e"};
    }
    void dragMakesRoomAndDropsByTheMoveRule() {
        QFETCH(QString, dragged);
        QFETCH(QString, over);
        DeckRig rig;
        QFETCH(QStringList, order);
        rig.store().setState([&](State &s) { s.hotkeyOrder = order; });
        DeckModel model(&rig.services(), rig.ui.engine.get());
        model.setLayoutWidth(600);
        const QRectF draggedSlot = slotOf(model, dragged);
        const QRectF overSlot = slotOf(model, over);

        model.beginDrag(dragged);
        QCOMPARE(model.dragId(), dragged);
        // The first point is for the tab strip, which has no measured targets here, and the second
        // is in the coordinates of the slots. It lies slightly off the centre, so the closest slot
        // has to be found and not just an equal point.
        model.dragTo({}, overSlot.center() + QPointF(3, 2));
        QFETCH(QString, dropId);
        QCOMPARE(model.dropId(), dropId);
        if (!model.dropId().isEmpty()) {
            // The room is made where the drop will put it: the target has moved aside.
            QCOMPARE(slotOf(model, dragged), overSlot);
            QVERIFY(slotOf(model, over) != overSlot);
        } else {
            QCOMPARE(slotOf(model, dragged), draggedSlot);
        }
        model.endDrag();
        // The drag is over whether or not something was dropped. The rows with an empty dropId
        // pass through here as well and must leave no dragged id behind.
        QCOMPARE(model.dragId(), QString());
        QFETCH(QStringList, after);
        QCOMPARE(rig.store().state().hotkeyOrder, after);
        // The drop has to reach the stored profile too, or the new order would be lost with the
        // next start.
        QCOMPARE(rig.storedList("hotkeyOrder"), rig.store().state().hotkeyOrder);
    }

    void cancelledDragRestoresTheSlots() {
        DeckRig rig;
        DeckModel model(&rig.services(), rig.ui.engine.get());
        model.setLayoutWidth(600);
        const QRectF aSlot = slotOf(model, "a");
        const QStringList before = rig.store().state().hotkeyOrder;
        model.beginDrag("b");
        model.dragTo({}, aSlot.center());
        QCOMPARE(model.dropId(), QStringLiteral("a"));
        model.cancelDrag();
        QCOMPARE(slotOf(model, "a"), aSlot);
        // After cancelDrag() no drag is active, so a late endDrag(), such as one from the release
        // of the button, must neither drop nor store anything.
        model.endDrag(); // nothing left to drop
        QCOMPARE(rig.store().state().hotkeyOrder, before);
    }

    void dropOnACategoryTab_data() {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("catAfter");
        QTest::addColumn<int>("shakes");
        QTest::newRow("moves to the category") << false << "c2"
                                               << "c2" << 0;
        QTest::newRow("uncategorized removes the category") << false << "uncat"
                                                            << "" << 0;
        QTest::newRow("a locked hotkey shakes the tab") << true << "c2"
                                                        << "c1" << 1;
    }
    void dropOnACategoryTab() {
        DeckRig rig;
        QFETCH(bool, locked);
        // Lock and tab are set before the model is created, so this test starts from that state
        // and does not depend on the model following a change.
        rig.edit("a", [&](HotkeyEntry &h) { h.locked = locked; });
        rig.services().ui().setActiveTab(QStringLiteral("c1"));
        DeckModel model(&rig.services(), rig.ui.engine.get());
        model.setLayoutWidth(600);
        QSignalSpy tabShake(&model, &DeckModel::tabShake);

        // The strip as the view measured it; "all" and the tab of this page are in it too.
        QVariantList rects;
        qreal x = 0;
        for (const auto &t : model.tabs()) {
            const QString value = t.toMap().value("value").toString();
            // Each tab is 60 wide with 10 between: all at 0, c1 at 70, c2 at 140, uncat at 210. A
            // point such as (200, 30) is thus the lower right corner of c2 and touches no other
            // tab.
            rects << QVariantMap{
                {"value", value}, {"x", x}, {"y", 0}, {"width", 60}, {"height", 30}};
            x += 70;
        }
        model.beginDrag("a");
        // Targets are handed over after beginDrag(), since the strip is measured for the drag in
        // progress. Points passed to dragTo() first are in the same coordinates as these
        // rectangles.
        model.measureTargets(rects);
        QFETCH(QString, tab);
        const int at = int(std::find_if(rects.begin(), rects.end(),
                                        [&](const QVariant &r) {
                                            return r.toMap().value("value").toString() == tab;
                                        }) -
                           rects.begin());
        // On the tab's right edge (edges count), far from every tile.
        model.dragTo(QPointF(at * 70 + 60, 30), QPointF(10, 10));
        QCOMPARE(model.dragTarget(), tab);
        QCOMPARE(model.dropId(), QString()); // no tile is the drop place meanwhile
        // "all" is never a target.
        model.dragTo(QPointF(30, 15), QPointF(10, 10));
        QCOMPARE(model.dragTarget(), QString());
        // The move over "all" cleared the target, so the pointer has to return to the wanted tab
        // before the release. Without this step endDrag() would have no tab to drop on.
        model.dragTo(QPointF(at * 70 + 1, 1), QPointF(10, 10));
        model.endDrag();

        QFETCH(QString, catAfter);
        QCOMPARE(rig.store().state().hotkey("a")->cat.value_or(QString()), catAfter);
        QFETCH(int, shakes);
        // The locked hotkey still had a target while hovering; the refusal comes at the release,
        // as a shake of the tab, and the category stays c1.
        QCOMPARE(int(tabShake.size()), shakes);
        QCOMPARE(model.dragTarget(), QString());
    }

    void clickFollowsTheTileRules_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("triggers");
        QTest::addColumn<int>("shakes");
        QTest::addColumn<int>("flashes");
        QTest::newRow("fires once") << "" << 1 << 1 << 0 << 0;
        // The answer takes 400 ms, so both clicks fall before it. The first marks the tile busy
        // and the second is dropped without a request and without a shake.
        QTest::newRow("second click while in flight is dropped") << "slow" << 2 << 1 << 0 << 0;
        QTest::newRow("locked shakes and sends nothing") << "locked" << 1 << 0 << 1 << 0;
        QTest::newRow("cooling shakes") << "cooling" << 1 << 0 << 1 << 0;
        QTest::newRow("unmet condition shakes and flashes") << "condition" << 1 << 0 << 1 << 1;
        // This differs from the other refusals in that the request does go out, so there is one
        // trigger. The shake can come only once the error has arrived.
        QTest::newRow("nothing delivered shakes after the answer") << "refused" << 1 << 1 << 1 << 0;
    }
    void clickFollowsTheTileRules() {
        QFETCH(QString, setup);
        DeckRig rig;
        if (setup == "slow")
            rig.ui.peer(8001).on("HotkeyTriggerRequest",
                                 FakePeer::Reply::with(Json::object(), 400));
        if (setup == "refused")
            rig.ui.peer(8001).on("HotkeyTriggerRequest", FakePeer::Reply::apiError(202, {}));
        rig.edit("a", [&](HotkeyEntry &h) {
            h.locked = setup == "locked";
            // The end of the cooldown is measured on the harness clock, the same clock the
            // container uses, and lies 5000 ms ahead, far beyond the 500 ms the test lets pass.
            if (setup == "cooling")
                h.cooldownUntil = rig.ui.clock.wallMs() + 5000;
            // The condition asks for b to be on, and nothing in this test turns b on, so it is
            // unmet.
            if (setup == "condition")
                h.conditions = {
                    Condition{QStringLiteral("b"), QStringLiteral("hotkey"), QStringLiteral("on")}};
        });
        DeckModel model(&rig.services(), rig.ui.engine.get());
        QSignalSpy shake(&model, &DeckItemsModel::shake);
        QSignalSpy flash(&model, &DeckItemsModel::flashConditions);
        QFETCH(int, clicks);
        for (int i = 0; i < clicks; ++i)
            model.activate("a");
        // Checked before settle(), while the answer is still pending. Later the role would be
        // false again.
        if (setup == "slow")
            QVERIFY(model.index(model.rowOf("a")).data(DeckItemsModel::BusyRole).toBool());
        rig.ui.settle(500);
        QFETCH(int, triggers);
        QCOMPARE(int(rig.triggersSent().size()), triggers);
        QFETCH(int, shakes);
        QCOMPARE(int(shake.size()), shakes);
        QFETCH(int, flashes);
        QCOMPARE(int(flash.size()), flashes);
        // Holds for every setup: a fired, a refused and a never sent click must all leave the tile
        // ready for the next one.
        QVERIFY(!model.index(model.rowOf("a")).data(DeckItemsModel::BusyRole).toBool());
        // Once the answer is in, the tile fires again.
        if (setup == "slow") {
            model.activate("a");
            rig.ui.settle(500);
            QCOMPARE(rig.triggersSent().size(), 2);
        }
    }

    void rightClickOpensTheMenuOfItsKind() {
        DeckRig rig;
        rig.services().profiles().togglePin("c");
        DeckModel model(&rig.services(), rig.ui.engine.get());
        DeckPinnedModel pins(&rig.services(), rig.ui.engine.get());

        // The last two numbers are the size of the area the menu has to fit in. (950, 700) is
        // therefore moved to (770, 480), the limits checked in menuPointAndTabArrows().
        model.openMenu("c", 950, 700, 1000, 800);
        Json menu = rig.store().state().ctxMenu;
        QCOMPARE(toQt(menu.value("kind", "")), QStringLiteral("hotkey"));
        QCOMPARE_JSON(menu.at("pos"), (Json{{"x", 770.0}, {"y", 480.0}}));
        QCOMPARE(toQt(menu.at("target").value("id", "")), QStringLiteral("c"));
        QCOMPARE(menu.at("target").value("pinned", false), true);

        // The pin version takes no size and passes the point on unchanged, so the same click gives
        // (950, 700) here.
        pins.openMenu("c", 950, 700);
        menu = rig.store().state().ctxMenu;
        QCOMPARE(toQt(menu.value("kind", "")), QStringLiteral("pin"));
        QCOMPARE_JSON(menu.at("pos"), (Json{{"x", 950.0}, {"y", 700.0}}));
    }

    void pinnedCardsFollowPinOrderAndReorderByDrag() {
        DeckRig rig;
        for (const char *id : {"c", "a", "e"})
            rig.services().profiles().togglePin(QString::fromLatin1(id));
        // A pin whose hotkey went away is left out.
        rig.store().setState([](State &s) { s.pinnedIds.insert(1, QStringLiteral("gone")); });
        DeckPinnedModel pins(&rig.services(), rig.ui.engine.get());
        const auto tester = conformanceTester(&pins);
        pins.setLayoutWidth(400);
        QCOMPARE(modelIds(pins), (QStringList{"c", "a", "e"}));
        // The width of 400 has room for more than three cards, yet they keep 48 each and do not
        // stretch to fill the line.
        QCOMPARE(pins.index(0).data(DeckItemsModel::SlotWidthRole).toReal(), 48.0);

        pins.beginDrag("e");
        pins.dragTo({}, slotOf(pins, "c").center());
        QCOMPARE(pins.dropId(), QStringLiteral("c"));
        pins.endDrag();
        QCOMPARE(modelIds(pins), (QStringList{"e", "c", "a"}));
        // The ids were c, gone, a, e. e takes the index of c, which is 0, giving e, c, gone, a.
        // The id without a hotkey has no card but keeps its place in the list, so a reorder does
        // not erase the pin.
        QCOMPARE(rig.store().state().pinnedIds, (QStringList{"e", "c", "gone", "a"}));
        QCOMPARE(rig.storedList("pinned"), rig.store().state().pinnedIds);

        // Unpinning from the menu takes the card away.
        rig.services().profiles().togglePin("c");
        // The model hears of the change through the store; nothing is called on it after the drag.
        // "gone" is still in the list and still has no card.
        QCOMPARE(modelIds(pins), (QStringList{"e", "a"}));
    }
};

// ---- the panel in a window ----------------------------------------------------------------------

class HotkeyPanelViewTest : public QObject {
    Q_OBJECT

    // The sample model of the simulator: its hotkeys from VTube Studio and its settings file
    // (folders become categories, bindings become key texts) found on disk.
    static void startSample(UiHarness &ui, const QString &language = QStringLiteral("English")) {
        const QString models = fixturesDir() + QStringLiteral("/../../tools/fake-vts/models");
        QFile sampleFile(models + QStringLiteral("/sample.json"));
        QFile settingsFile(models + QStringLiteral("/Sample/Sample.vtube.json"));
        if (!sampleFile.open(QIODevice::ReadOnly) || !settingsFile.open(QIODevice::ReadOnly))
            QFAIL("sample model files missing");
        const Json sample = *parseJson(sampleFile.readAll());
        // A reference into sample, which must outlive it; both stay local to this function, and
        // what the peer needs is copied out of it.
        const Json &model = sample.at("models").at(0);
        ui.configure(Json{{"language", toStd(language)}});
        FakePeer &peer = ui.peers.at(8001);
        peer.model = FakePeer::makeModel(toQt(model.value("modelID", "")),
                                         toQt(model.value("modelName", "")),
                                         toQt(model.value("vtsModelName", "")));
        peer.hotkeys = model.at("hotkeys");
        // The lookup is answered from memory with the text of the settings file, so no real model
        // folder is searched. It has to be set before start(), since connecting leads to the
        // lookup that fills categories and keys.
        ui.host.modelLookup = ModelLookupResult{true,
                                                QStringLiteral("Sample/Sample.vtube.json"),
                                                QString::fromUtf8(settingsFile.readAll()),
                                                {}};
        ui.start();
        ui.settle();
        ui.settle(100);
    }

private Q_SLOTS:
    // The shake's animations are made at its first run and reused; with reduced motion nothing
    // moves and only the cue shows.
    void shakeMakesItsAnimationsOnFirstUse_data() {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("motion") << false;
        QTest::newRow("reduced motion") << true;
    }
    void shakeMakesItsAnimationsOnFirstUse() {
        QFETCH(bool, reduced);
        UiHarness ui;
        ui.start();
        QuickSnippet view;
        QVERIFY2(view.load(QStringLiteral("Shake { objectName: \"shake\"; reducedMotion: %1 }")
                               .arg(reduced ? "true" : "false"),
                           QSize(40, 40)),
                 qPrintable(view.errors().join('\n')));
        QObject *shake = view.root()->findChild<QObject *>(QStringLiteral("shake"));
        QVERIFY(shake);
        // Before the first run there is no player yet. An idle Shake stays cheap, which counts
        // because items in a deck can carry one each.
        QVERIFY(!shake->property("player").value<QObject *>());
        QObject *shift = shake->property("shift").value<QObject *>();
        qreal furthest = 0;
        QObject *player = nullptr;
        for (int round = 0; round < 2; ++round) {
            QVERIFY(QMetaObject::invokeMethod(shake, "run"));
            // The first round notes the player that run() has made, and the second must find the
            // same object. A new one per run would fail the comparison.
            if (round == 0)
                player = shake->property("player").value<QObject *>();
            QCOMPARE(shake->property("player").value<QObject *>(), player);
            QVERIFY(shake->property("active").toBool());
            // The macro evaluates its expression again on each poll. The first part of the comma
            // expression records the widest shift seen so far, and the second is the actual
            // condition. The outer brackets keep the commas from splitting the macro's arguments.
            QTRY_VERIFY_WITH_TIMEOUT(
                (furthest = std::max(furthest, std::abs(shift->property("x").toReal())),
                 !shake->property("active").toBool()),
                5000);
            // The shift must end at exactly zero, or an item would stay slightly out of place
            // after a shake.
            QCOMPARE(shift->property("x").toReal(), 0.0);
        }
        // Needed in addition to the comparison in the loop, which would also hold if the player
        // were null both times.
        QVERIFY(player);
        QCOMPARE(furthest > 0, !reduced);
        QVERIFY(view.errors().isEmpty());
    }

    // A hotkey on in one window and off in another: its tile, row and pin card look apart from
    // both on and off, and screen readers hear the mixed state and why.
    void mixedHotkeyLooksAndReadsMixed() {
        UiHarness ui;
        startSample(ui);
        const QString id = ui.store->state().hotkeys[1].id;
        // Pinning gives the hotkey a card next to its tile, so both kinds of item can be checked
        // for the same id.
        ui.services->profiles().togglePin(id);
        QuickSnippet view;
        QVERIFY2(
            view.load(QStringLiteral("HotkeyPanel { anchors.fill: parent; anchors.margins: 16 }"),
                      QSize(760, 820)),
            qPrintable(view.errors().join('\n')));
        // Without an assistive tool attached, Qt keeps accessibility inactive; the test has to
        // turn it on before it asks for interfaces.
        QAccessible::setActive(true);
        // Looks the item up again on each call, so no pointer is held across a change of layout,
        // which may replace the delegates.
        const auto itemOf = [&](const QString &objectName) -> QQuickItem * {
            for (auto *item : itemsNamed(view.root(), objectName))
                if (item->property("hotkeyId").toString() == id)
                    return item;
            return nullptr;
        };
        for (const QString &layout : {QStringLiteral("grid"), QStringLiteral("list")}) {
            ui.services->settings().setHotkeyView(layout);
            QTest::qWait(30);
            // Puts the hotkey into the given state, waits for the view to follow, and returns the
            // picture of the tile and of the card. If either is missing the list is empty, which
            // the size check below turns into a failure.
            const auto looks = [&](bool on, bool mixed) {
                ui.store->setState([&](State &s) {
                    for (auto &h : s.hotkeys)
                        if (h.id == id) {
                            h.enabled = on;
                            h.mixed = mixed;
                        }
                });
                QTest::qWait(30);
                QList<QImage> parts;
                for (const QString &name :
                     {QStringLiteral("deckItem"), QStringLiteral("pinCard")}) {
                    QQuickItem *item = itemOf(name);
                    if (!item)
                        return QList<QImage>();
                    const QRectF r =
                        item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
                    parts << view.grab().copy(r.toAlignedRect());
                }
                return parts;
            };
            // The order matters: mixed is taken last, so the hotkey is still mixed when the
            // rendering is saved and the accessible state is read.
            const QList<QImage> off = looks(false, false), on = looks(true, false),
                                mixed = looks(false, true);
            QCOMPARE(mixed.size(), 2);
            for (int i = 0; i < 2; ++i) {
                QVERIFY2(mixed[i] != off[i], qPrintable(layout));
                QVERIFY2(mixed[i] != on[i], qPrintable(layout));
            }
            view.saveRendering(QStringLiteral("deck-mixed-%1").arg(layout));
            for (const QString &name : {QStringLiteral("deckItem"), QStringLiteral("pinCard")}) {
                QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(itemOf(name));
                QVERIFY(a11y);
                QVERIFY(a11y->state().checkable);
                QVERIFY2(a11y->state().checkStateMixed, qPrintable(name));
                // Mixed must not also be reported as checked, as a screen reader would then
                // announce the hotkey as simply on.
                QVERIFY(!a11y->state().checked);
                QVERIFY2(a11y->text(QAccessible::Description)
                             .startsWith(QStringLiteral("On in some windows, off in others")),
                         qPrintable(a11y->text(QAccessible::Description)));
            }
        }
        QVERIFY2(view.errors().isEmpty(), qPrintable(view.errors().join('\n')));
    }

    // A deck larger than the panel: the hotkeys out of sight are bare items, yet each reads
    // as a button; the keyboard reaches the last one, which comes into sight with its drawing
    // and the deck's focus ring, fires on Enter and, once refused, shakes (and flashes its
    // conditions badge when those are unmet); the ring follows the arrows.
    void tileOutOfSightComesAliveWhenFocused_data() {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<bool>("unmetCondition");
        QTest::newRow("grid, locked") << "grid" << false << false;
        QTest::newRow("list, unmet condition") << "list" << false << true;
        QTest::newRow("grid, reduced motion, locked") << "grid" << true << false;
    }
    void tileOutOfSightComesAliveWhenFocused() {
        QFETCH(QString, layout);
        QFETCH(bool, reduced);
        QFETCH(bool, unmetCondition);
        UiHarness ui;
        ui.configure(Json{{"language", "English"}, {"hotkeyView", toStd(layout)}});
        Json list = Json::array();
        // Sixty hotkeys overflow the panel in both layouts, so that h60 starts out of sight. A
        // much shorter list could fit and defeat the test.
        for (int i = 1; i <= 60; ++i)
            list.push_back(
                vtsHotkey(QStringLiteral("h%1").arg(i), QStringLiteral("Tile %1").arg(i)));
        ui.peer(8001).hotkeys = list;
        ui.start();
        ui.settle(1000);
        ui.storeObject->setReducedMotion(reduced);
        QuickSnippet view;
        QVERIFY2(
            view.load(QStringLiteral("HotkeyPanel { anchors.fill: parent; anchors.margins: 16 }"),
                      QSize(760, 820)),
            qPrintable(view.errors().join('\n')));
        view.window()->requestActivate();
        // Key events and active focus need an active window, so the test must not go on before the
        // window system has granted this.
        QVERIFY(QTest::qWaitForWindowActive(view.window()));
        const auto tileOf = [&](const QString &id) -> QQuickItem * {
            for (auto *item : itemsNamed(view.root(), QStringLiteral("deckItem")))
                if (item->property("hotkeyId").toString() == id)
                    return item;
            return nullptr;
        };
        // QML types report class names with a generated suffix, so the name is compared by its
        // beginning. Looking among the direct children shows which tile holds the ring at the
        // moment.
        const auto ringIn = [](QQuickItem *tile) -> QQuickItem * {
            for (QQuickItem *child : tile->childItems())
                if (QString::fromLatin1(child->metaObject()->className()).startsWith("FocusRing"))
                    return child;
            return nullptr;
        };
        QQuickItem *first = tileOf(QStringLiteral("h1"));
        QQuickItem *last = tileOf(QStringLiteral("h60"));
        QVERIFY(first && last);
        QVERIFY(!last->property("shown").toBool());
        // The item itself exists so that it can take focus and be read aloud, but nothing is drawn
        // for it. This is what keeps a large deck light.
        QVERIFY2(last->childItems().isEmpty(),
                 qPrintable(QString::number(last->childItems().size())));
        QAccessible::setActive(true);
        QCOMPARE(accessibleName(last), QStringLiteral("Tile 60"));
        QCOMPARE(accessibleRole(last), QAccessible::Button);

        first->forceActiveFocus();
        QTest::keyClick(view.window(), Qt::Key_End);
        QTRY_COMPARE(view.window()->activeFocusItem(), last);
        QTRY_VERIFY(last->property("shown").toBool());
        const QRectF inWindow = last->mapRectToScene(QRectF(0, 0, last->width(), last->height()));
        // Having focus is not enough; the panel must also have scrolled far enough for the tile's
        // lower edge to lie inside the window.
        QVERIFY2(inWindow.bottom() <= view.window()->height(),
                 qPrintable(QString::number(inWindow.bottom())));
        QVERIFY(last->property("face").value<QObject *>());
        QQuickItem *ring = ringIn(last);
        QVERIFY(ring && ring->isVisible());

        FakePeer &peer = ui.peers.at(8001);
        peer.clearSent();
        QTest::keyClick(view.window(), Qt::Key_Return);
        // Lets the answer come in before the next Enter. While a trigger is in flight a further
        // one is dropped silently, and the refusal tested below would not show.
        ui.settle(50);
        QCOMPARE(peer.sentOf(QStringLiteral("HotkeyTriggerRequest")).size(), 1);

        ui.store->setState([&](State &s) {
            for (auto &h : s.hotkeys)
                if (h.id == QLatin1String("h60")) {
                    // Each row has one cause of refusal, a lock or an unmet condition, never both,
                    // so that the flashing badge can be traced to the condition.
                    h.locked = !unmetCondition;
                    if (unmetCondition)
                        h.conditions = {Condition{QStringLiteral("h1"), QStringLiteral("hotkey"),
                                                  QStringLiteral("on")}};
                }
        });
        QTest::qWait(30);
        QTest::keyClick(view.window(), Qt::Key_Return);
        ui.settle(50);
        // Still the one request from the first Enter: a refused hotkey sends nothing.
        QCOMPARE(peer.sentOf(QStringLiteral("HotkeyTriggerRequest")).size(), 1);
        QVERIFY(last->property("refused").toBool());
        QCOMPARE(last->property("flashing").toBool(), unmetCondition);
        QObject *shift =
            last->property("shake").value<QObject *>()->property("shift").value<QObject *>();
        qreal furthest = 0;
        // Waits for the shake and the badge to end while recording the widest shift. With reduced
        // motion the refusal is still shown but the shift stays at zero.
        QTRY_VERIFY_WITH_TIMEOUT(
            (furthest = std::max(furthest, std::abs(shift->property("x").toReal())),
             !last->property("refused").toBool() && !last->property("flashing").toBool()),
            5000);
        QCOMPARE(furthest > 0, !reduced);

        QTest::keyClick(view.window(), Qt::Key_Left);
        QQuickItem *before = tileOf(QStringLiteral("h59"));
        QTRY_COMPARE(view.window()->activeFocusItem(), before);
        // There is one ring that goes with the focus, so the tile just left must no longer have
        // it.
        QVERIFY(!ringIn(last));
        ring = ringIn(before);
        QVERIFY(ring && ring->isVisible());
        QVERIFY2(view.errors().isEmpty(), qPrintable(view.errors().join('\n')));
    }

    // The tab strip: a tab is its outline and texts; the focused one shows the strip's ring,
    // the one under the pointer its hover and takes the click, and a refused drop shakes the
    // tab it was for.
    void tabsTakeThePointerFocusAndShake() {
        UiHarness ui;
        startSample(ui);
        ui.storeObject->setReducedMotion(true);
        QuickSnippet view;
        QVERIFY(
            view.load(QStringLiteral("HotkeyPanel { anchors.fill: parent; anchors.margins: 16 }"),
                      QSize(760, 820)));
        view.window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(view.window()));
        const QList<QQuickItem *> tabs = itemsNamed(view.root(), QStringLiteral("deckTab"));
        // The indices 0 to 2 are used below, so the sample needs at least three tabs.
        QVERIFY(tabs.size() > 2);
        for (QQuickItem *tab : tabs)
            QVERIFY2(tab->childItems().size() <= 2, qPrintable(tab->property("value").toString()));

        // The pointer on the third tab: its hover fill, then its click.
        QQuickItem *third = tabs[2];
        const QPoint centre =
            third->mapToScene(QPointF(third->width() / 2, third->height() / 2)).toPoint();
        // The resting colour has to be read before the pointer arrives, as it is the value the
        // hover fill is compared with.
        const QColor rest = third->property("color").value<QColor>();
        QTest::mouseMove(view.window(), centre);
        QTRY_VERIFY(third->property("color").value<QColor>() != rest);
        QTest::mouseClick(view.window(), Qt::LeftButton, {}, centre);
        QTRY_COMPARE(ui.store->state().activeTab, third->property("value").toString());

        // Right from the "all" tab focuses and shows the next one, ring and all.
        tabs[0]->forceActiveFocus();
        // The third tab is the active one after the click, but the focus is on the first. The
        // arrow moves from the focused tab, so the second one is expected, and it becomes active
        // too.
        QTest::keyClick(view.window(), Qt::Key_Right);
        QTRY_COMPARE(view.window()->activeFocusItem(), tabs[1]);
        QCOMPARE(ui.store->state().activeTab, tabs[1]->property("value").toString());
        const auto visibleRing = [](QQuickItem *tab) {
            for (QQuickItem *child : tab->childItems())
                if (QString::fromLatin1(child->metaObject()->className()).startsWith("FocusRing"))
                    return child->isVisible();
            return false;
        };
        QVERIFY(visibleRing(tabs[1]));
        QVERIFY(!visibleRing(tabs[0]));

        auto *deck = view.root()->findChild<DeckModel *>();
        QVERIFY(deck);
        // Sends the signal of a refused drop directly, without playing a drag. The handlers run
        // before the statement ends, so the shake can be checked at once.
        Q_EMIT deck->tabShake(tabs[1]->property("value").toString());
        QObject *shake = tabs[1]->property("shake").value<QObject *>();
        QVERIFY(shake && shake->property("active").toBool());
        // A tab gets its shake when it first needs one. A tab that was never refused has none,
        // which also shows that the signal reached the named tab alone.
        QVERIFY(!tabs[2]->property("shake").value<QObject *>());
        QTRY_VERIFY_WITH_TIMEOUT(!shake->property("active").toBool(), 5000);
        QVERIFY2(view.errors().isEmpty(), qPrintable(view.errors().join('\n')));
    }

    void showsTheSampleDeckAndFiresOnClick() {
        UiHarness ui;
        startSample(ui);
        QVERIFY(ui.store->state().hotkeys.size() >= 20);
        QVERIFY(!ui.store->state().categories.isEmpty());
        // Pins and states to look at: two pins, one on, one locked, one cooling.
        const auto &hk = ui.store->state().hotkeys;
        ui.services->profiles().togglePin(hk[0].id);
        ui.services->profiles().togglePin(hk[4].id);
        ui.store->setState([](State &s) {
            s.hotkeys[0].enabled = true;
            s.hotkeys[2].locked = true;
            s.hotkeys[3].cooldown = 3;
            s.hotkeys[5].conditions = {
                Condition{s.hotkeys[0].id, QStringLiteral("hotkey"), QStringLiteral("on")}};
        });

        QuickSnippet view;
        QVERIFY2(
            view.load(QStringLiteral("HotkeyPanel { anchors.fill: parent; anchors.margins: 16 }"),
                      QSize(760, 820)),
            qPrintable(view.errors().join('\n')));
        QVERIFY2(view.errors().isEmpty(), qPrintable(view.errors().join('\n')));
        auto *deck = view.root()->findChild<DeckModel *>();
        QVERIFY(deck);
        QCOMPARE(deck->count(), int(ui.store->state().hotkeys.size()));
        QCOMPARE(itemsNamed(view.root(), QStringLiteral("pinCard")).size(), 2);

        // Screen readers see each tile as a button with its on/off and lock state.
        QAccessible::setActive(true);
        int described = 0;
        for (auto *item : itemsNamed(view.root(), QStringLiteral("deckItem"))) {
            // Gives the tile's position in the deck by its id, since the order of the visual items
            // need not be that of the deck. An unknown id gives the deck's size and is skipped
            // below.
            const int at = int(std::find_if(hk.begin(), hk.end(),
                                            [&](const HotkeyEntry &h) {
                                                return h.id == item->property("hotkeyId");
                                            }) -
                               hk.begin());
            // The first three hotkeys cover the cases: 0 is on, 1 is plain and 2 is locked.
            if (at > 2)
                continue;
            QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(item);
            QVERIFY(a11y);
            QCOMPARE(a11y->role(), QAccessible::Button);
            QCOMPARE(a11y->text(QAccessible::Name), hk[at].name);
            QVERIFY(a11y->state().checkable);
            QCOMPARE(bool(a11y->state().checked), at == 0);
            QCOMPARE(a11y->text(QAccessible::Description).startsWith(QStringLiteral("Lock")),
                     at == 2);
            ++described;
        }
        // Without this count the loop would also pass if no tile had been found at all.
        QCOMPARE(described, 3);

        for (const QString &theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
            ui.services->settings().setTheme(theme);
            for (const QString &layout : {QStringLiteral("grid"), QStringLiteral("list")}) {
                ui.services->settings().setHotkeyView(layout);
                QTest::qWait(30);
                view.saveRendering(QStringLiteral("deck-%1-%2").arg(layout, theme));
            }
        }
        // The pictures above end with the dark list. The pointer steps below expect the grid, so
        // the layout is set back before positions are taken.
        ui.services->settings().setHotkeyView(QStringLiteral("grid"));
        ui.services->settings().setTheme(QStringLiteral("light"));

        // Resting on a pin card shows its name above it.
        QQuickItem *card = itemsNamed(view.root(), QStringLiteral("pinCard")).value(0);
        QVERIFY(card);
        QTest::mouseMove(
            view.window(),
            card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint());
        QTest::qWait(30);
        QQuickItem *tip = itemsNamed(view.root(), QStringLiteral("pinTip")).value(0);
        QVERIFY(tip && tip->isVisible());
        QCOMPARE(tip->property("text").toString(), card->property("name").toString());
        view.saveRendering(QStringLiteral("deck-pin-hover-light"));

        // A click on the second tile of the first group fires it; a right-click opens its menu.
        QTest::qWait(30);
        QQuickItem *tile = nullptr;
        for (auto *item : itemsNamed(view.root(), QStringLiteral("deckItem")))
            if (item->property("hotkeyId").toString() == hk[1].id)
                tile = item;
        QVERIFY(tile);
        const QPoint centre =
            tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2 + 20)).toPoint();
        ui.peers.at(8001).clearSent();
        QTest::mouseClick(view.window(), Qt::LeftButton, {}, centre);
        ui.settle(50);
        // The second hotkey is neither locked nor bound to a condition, unlike others set up
        // above, so one click gives one request.
        QCOMPARE(ui.peers.at(8001).sentOf(QStringLiteral("HotkeyTriggerRequest")).size(), 1);
        QTest::mouseClick(view.window(), Qt::RightButton, {}, centre);
        const Json menu = ui.store->state().ctxMenu;
        QCOMPARE(toQt(menu.value("kind", "")), QStringLiteral("hotkey"));
        QCOMPARE(toQt(menu.at("target").value("id", "")), hk[1].id);
        // The menu's position is in window coordinates, as the click is. Only x is compared: y may
        // be moved up by the rule that keeps the menu inside the area.
        QCOMPARE(menu.at("pos").value("x", 0.0), double(centre.x()));
    }

    void dragsByPointer() {
        UiHarness ui;
        startSample(ui);
        // A copy, so ids and categories from before the drags remain available for the comparisons
        // after them.
        const QList<HotkeyEntry> deck = ui.store->state().hotkeys;
        // On the All tab a drop on a tile reorders only within one category, so the first two
        // hotkeys must share theirs for the first drag to work.
        QVERIFY(deck[0].cat && deck[0].cat == deck[1].cat);
        QuickSnippet view;
        QVERIFY(
            view.load(QStringLiteral("HotkeyPanel { anchors.fill: parent; anchors.margins: 16 }"),
                      QSize(760, 820)));
        QTest::qWait(30);
        auto tileOf = [&](const QString &id) -> QQuickItem * {
            for (auto *item : itemsNamed(view.root(), QStringLiteral("deckItem")))
                if (item->property("hotkeyId").toString() == id)
                    return item;
            return nullptr;
        };
        auto centreOf = [](QQuickItem *item) {
            return item->mapToScene(QPointF(item->width() / 2, item->height() / 2 + 20)).toPoint();
        };
        // Moves the pointer in small steps with the button held, as a hand would.
        auto dragTo = [&](QPoint from, QPoint to) {
            // Step 8 lands exactly on the end point. The steps in between matter because a drag
            // begins only after the pointer has travelled some distance with the button held.
            for (int step = 1; step <= 8; ++step)
                QTest::mouseMove(view.window(), from + (to - from) * step / 8);
        };

        // Onto the next tile of the same group: the move rule of hotkeyOrder.
        QPoint from = centreOf(tileOf(deck[0].id));
        QPoint to = centreOf(tileOf(deck[1].id));
        QTest::mousePress(view.window(), Qt::LeftButton, {}, from);
        dragTo(from, to);
        QTest::mouseRelease(view.window(), Qt::LeftButton, {}, to);
        QCOMPARE(ui.store->state().hotkeyOrder.mid(0, 2), (QStringList{deck[1].id, deck[0].id}));
        ui.settle(50);
        // The release ends a drag and must not count as a click on the tile, so nothing may have
        // been triggered.
        QVERIFY(ui.peers.at(8001).sentOf(QStringLiteral("HotkeyTriggerRequest")).isEmpty());

        // On a category page, onto another category's tab; Escape first cancels one attempt.
        ui.services->ui().setActiveTab(*deck[0].cat);
        QTest::qWait(30);
        QQuickItem *otherTab = nullptr;
        for (auto *tab : itemsNamed(view.root(), QStringLiteral("deckTab"))) {
            const QString value = tab->property("value").toString();
            // Takes the first tab that is neither "all" nor the hotkey's own. The last comparison
            // expects the category to equal the tab's value, which holds for a category but not
            // for "uncat", so the sample must offer another category before that tab.
            if (value != QLatin1String("all") && value != *deck[0].cat && !otherTab)
                otherTab = tab;
        }
        QVERIFY(otherTab);
        const QString target = otherTab->property("value").toString();
        // The positions are taken again because the category page has no heads and other tiles, so
        // the ones from the All tab no longer apply.
        from = centreOf(tileOf(deck[0].id));
        to = otherTab->mapToScene(QPointF(otherTab->width() / 2, otherTab->height() / 2)).toPoint();
        QTest::mousePress(view.window(), Qt::LeftButton, {}, from);
        dragTo(from, to);
        QTest::keyClick(view.window(), Qt::Key_Escape);
        // The button is still down after Escape. Its release over the tab must not carry out the
        // drop that was cancelled.
        QTest::mouseRelease(view.window(), Qt::LeftButton, {}, to);
        QCOMPARE(ui.store->state().hotkey(deck[0].id)->cat, deck[0].cat);

        // The start point is still valid, as the cancelled drag has put the tile back in its slot.
        QTest::mousePress(view.window(), Qt::LeftButton, {}, from);
        dragTo(from, to);
        QTest::mouseRelease(view.window(), Qt::LeftButton, {}, to);
        QCOMPARE(ui.store->state().hotkey(deck[0].id)->cat, std::optional<QString>(target));
        QVERIFY(!tileOf(deck[0].id)); // it left this page
    }

    void tilesFollowAResize() {
        UiHarness ui;
        startSample(ui);
        QuickSnippet view;
        QVERIFY(
            view.load(QStringLiteral("HotkeyPanel { anchors.fill: parent; anchors.margins: 16 }"),
                      QSize(600, 700)));
        auto *deck = view.root()->findChild<DeckModel *>();
        const qreal before = deck->layoutWidth();
        view.window()->resize(900, 700);
        // The root item is resized along with the window, so the panel anchored to it gets the new
        // width.
        view.root()->setSize(QSizeF(900, 700));
        QTest::qWait(30);
        // The margins are the same before and after, so the layout width grows by the full 900 -
        // 600 = 300.
        QCOMPARE(deck->layoutWidth(), before + 300);
        // The local pointer named deck does not get in the way: before "::" the compiler looks for
        // namespaces and types only, so this still means the namespace.
        const deck::Metrics m = deck::deckMetrics(QStringLiteral("grid"), deck->layoutWidth());
        for (auto *item : itemsNamed(view.root(), QStringLiteral("deckItem"))) {
            QCOMPARE(item->width(), m.itemWidth);
            // The tolerance of 0.01 absorbs rounding, since column widths are fractions that
            // together should fill the row exactly.
            QVERIFY(item->x() + item->width() <= deck->layoutWidth() + 0.01);
        }
    }

    void emptyDeckSaysWhy() {
        UiHarness ui;
        // With an empty list of instances there is nothing to connect to, so the deck has no
        // hotkeys and the message is hkEmpty, not the one for a search without matches.
        ui.configure(Json{{"language", "English"}, {"instances", Json::array()}});
        ui.start();
        ui.settle();
        QuickSnippet view;
        QVERIFY(
            view.load(QStringLiteral("HotkeyPanel { anchors.fill: parent; anchors.margins: 16 }"),
                      QSize(640, 420)));
        QVERIFY2(view.errors().isEmpty(), qPrintable(view.errors().join('\n')));
        auto *deck = view.root()->findChild<DeckModel *>();
        QVERIFY(deck);
        QCOMPARE(deck->emptyKey(), QStringLiteral("hkEmpty"));
        view.saveRendering(QStringLiteral("deck-empty-light"));
    }
};

// The three classes are declared with Q_OBJECT in a source file, so the moc output included after
// these lines must stay; without it their meta objects and test slots would be missing at link
// time.
KUMOPAD_TEST(DeckRulesTest)
KUMOPAD_TEST(DeckModelTest)
KUMOPAD_TEST(HotkeyPanelViewTest)
#include "tst_deck.moc"
