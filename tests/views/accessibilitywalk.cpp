/*
 * Flattens a Quick window's accessibility tree into a list and holds it, together with the
 * window's item tree, against the rules in the header. Names, roles and states are copied once per
 * walk, while geometry, opacity and actions are read live through borrowed pointers, so the
 * window's items must outlive the check. The problem search makes two passes: the first, over the
 * nodes, also gathers the exposed items and the showing controls, and the second, over the drawn
 * texts, needs both collections complete.
 */
#include "accessibilitywalk.h"

#include <QHash>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace kumopad::testing {

namespace {

struct Node {
    // Borrowed, as is the item. The item stays null for a node whose object is no QQuickItem, such
    // as the window at the root, so it is tested before use.
    QAccessibleInterface *iface = nullptr;
    QQuickItem *item = nullptr;
    QString name;
    QString description;
    QAccessible::Role role = QAccessible::NoRole;
    QAccessible::State state;
};

void collect(QAccessibleInterface *node, QList<Node> &out, int depth) {
    // The root has depth 0, so nodes down to depth 200 are kept and a deeper one is dropped with
    // its subtree. An invalid interface is left before its text or state is asked for.
    if (!node || !node->isValid() || depth > 200)
        return;
    // Added before its children, so a parent precedes its descendants and problems come out in
    // tree order.
    out.push_back(Node{node, qobject_cast<QQuickItem *>(node->object()),
                       node->text(QAccessible::Name), node->text(QAccessible::Description),
                       node->role(), node->state()});
    for (int i = 0; i < node->childCount(); ++i)
        collect(node->child(i), out, depth + 1);
}

QList<Node> walk(QQuickWindow *window) {
    // Accessibility may be off while no assistive client is connected, so it is switched on before
    // the tree is queried.
    QAccessible::setActive(true);
    QList<Node> out;
    collect(QAccessible::queryAccessibleInterface(window), out, 0);
    return out;
}

QString roleName(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Button:
        return QStringLiteral("button");
    case QAccessible::CheckBox:
        return QStringLiteral("check box");
    case QAccessible::RadioButton:
        return QStringLiteral("radio button");
    case QAccessible::PageTab:
        return QStringLiteral("tab");
    case QAccessible::ListItem:
        return QStringLiteral("list item");
    case QAccessible::EditableText:
        return QStringLiteral("editable text");
    case QAccessible::MenuItem:
        return QStringLiteral("menu item");
    case QAccessible::Slider:
        return QStringLiteral("slider");
    case QAccessible::SpinBox:
        return QStringLiteral("spin box");
    case QAccessible::ComboBox:
        return QStringLiteral("combo box");
    case QAccessible::StaticText:
        return QStringLiteral("text");
    default:
        // Interactive roles without a word above end here too: a Link, for example, prints as
        // "role 0x1e".
        return QStringLiteral("role 0x%1").arg(int(role), 0, 16);
    }
}

QString describe(const Node &node) {
    QString where;
    if (node.item) {
        where = node.item->objectName();
        if (where.isEmpty())
            where = QString::fromLatin1(node.item->metaObject()->className());
    }
    // All three values go in with one arg() call, so a "%1" inside a node's name is not taken for
    // a placeholder. Without an item the brackets stay empty.
    return QStringLiteral("%1 '%2' (%3)").arg(roleName(node.role), node.name, where);
}

// The actions a reader can take on a node, besides moving the focus to it.
QStringList actionsOf(const Node &node) {
    QAccessibleActionInterface *actions = node.iface->actionInterface();
    QStringList names = actions ? actions->actionNames() : QStringList();
    names.removeAll(QAccessibleActionInterface::setFocusAction());
    return names;
}

// Searches below the node, not the node itself, and stops at the first showing control. Whether
// that control can act is not asked here; its own node answers for that.
bool holdsControl(QAccessibleInterface *node, int depth = 0) {
    for (int i = 0; node && depth < 50 && i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        if (child && ((isInteractiveRole(child->role()) && !child->state().invisible) ||
                      holdsControl(child, depth + 1)))
            return true;
    }
    return false;
}

bool hasWayToAct(const Node &node) {
    switch (node.role) {
    case QAccessible::ListItem:
        // A row that reads a status and holds its own buttons acts through them.
        return !actionsOf(node).isEmpty() || holdsControl(node.iface);
    case QAccessible::EditableText:
        // What was typed, the caret and the selection, as a reader reviews them.
        return node.iface->textInterface() != nullptr;
    case QAccessible::Slider:
    case QAccessible::SpinBox:
        return node.iface->valueInterface() != nullptr || !actionsOf(node).isEmpty();
    default:
        return !actionsOf(node).isEmpty();
    }
}

qreal drawnOpacity(QQuickItem *item) {
    qreal opacity = 1;
    for (QQuickItem *at = item; at; at = at->parentItem())
        opacity *= at->opacity();
    return opacity;
}

bool isShowing(const Node &node) { return !node.state.invisible; }

// What of the item is in sight: its scene rectangle within the window and every clipping
// ancestor. Empty for an item scrolled or slid out of its view.
QRectF sightOf(QQuickItem *item) {
    // Starts from the item's whole rectangle and only ever cuts it down, so the order of the cuts
    // does not matter. In a window 1440 wide, an item whose left edge is at 1500 ends up empty.
    QRectF sight = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (QQuickWindow *window = item->window())
        sight &= QRectF(QPointF(0, 0), QSizeF(window->size()));
    // Begins at the parent, since an item's own clip cannot cut its own rectangle.
    for (QQuickItem *at = item->parentItem(); at; at = at->parentItem())
        if (at->clip())
            sight &= at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
    return sight;
}

bool isText(QQuickItem *item) {
    // A Text element, or a component whose root is one (MarqueeText's label, ...).
    for (const QMetaObject *meta = item->metaObject(); meta; meta = meta->superClass())
        if (qstrcmp(meta->className(), "QQuickText") == 0)
            return true;
    return false;
}

} // namespace

// Decides which nodes the control checks look at, and what counts as a control inside a list item.
// A role added here also needs an action, unless hasWayToAct gives it a case of its own.
bool isInteractiveRole(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::ListItem:
    case QAccessible::EditableText:
    case QAccessible::MenuItem:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::ComboBox:
    case QAccessible::Link:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
        return true;
    default:
        return false;
    }
}

QStringList accessibilityProblems(QQuickWindow *window, QQuickItem *modalLayer) {
    const QList<Node> tree = walk(window);
    QStringList problems;
    // Points into the tree list, which therefore must stay unchanged for as long as this is used.
    QHash<QString, const Node *> byAnnouncement;
    // Takes in nodes of every role, even invisible ones, whereas controls holds only the items of
    // showing interactive nodes.
    QSet<QQuickItem *> exposed;
    QList<QQuickItem *> controls;
    // Needs lower case and a hyphen after the first letters: "f-smile" matches, "Smile" and "scan"
    // do not.
    static const QRegularExpression internalId(QStringLiteral("^[a-z]+-[a-z0-9-]+$"));

    for (const Node &node : tree) {
        if (node.item)
            exposed << node.item;
        // Stands before the role filter so that it covers plain texts and containers as well as
        // controls.
        if (node.item && isShowing(node) && !node.item->isVisible())
            problems << describe(node) + QStringLiteral(" is reported showing but is hidden");
        if (!isInteractiveRole(node.role) || !isShowing(node))
            continue;
        if (node.item)
            controls << node.item;
        // An item without width or height has an empty rectangle wherever it lies, so it is left
        // out rather than reported as out of sight.
        if (node.item && node.item->width() > 0 && node.item->height() > 0 &&
            !node.state.offscreen && sightOf(node.item).isEmpty())
            problems << describe(node) + QStringLiteral(" is reported showing but is out of sight");
        if (node.name.trimmed().isEmpty())
            problems << describe(node) + QStringLiteral(" has no name");
        if (internalId.match(node.name).hasMatch())
            problems << describe(node) + QStringLiteral(" is named by an internal id");
        if (!node.state.disabled && !hasWayToAct(node))
            problems << describe(node) + QStringLiteral(" offers no action");
        if (node.item && !node.state.disabled && drawnOpacity(node.item) < 0.6)
            problems << describe(node) + QStringLiteral(" looks disabled but is reported enabled");
        // A disabled control does nothing to be confused with; under a modal layer only what
        // is on the layer can be reached.
        const auto onLayer = [&] {
            // A node without an item never reaches the layer, so it is not compared while a modal
            // layer is given.
            for (QQuickItem *at = node.item; at; at = at->parentItem())
                if (at == modalLayer)
                    return true;
            return false;
        };
        if (node.name.isEmpty() || node.state.disabled || (modalLayer && !onLayer()))
            continue;
        // The line break keeps the two parts distinct: "ab" with "c" and "a" with "bc" would
        // otherwise give the same key.
        const QString announced = node.name + u'\n' + node.description;
        // The first node keeps its place in the hash, so three alike give two lines, both naming
        // the first.
        if (const Node *other = byAnnouncement.value(announced)) {
            problems
                << QStringLiteral("%1 and %2 read the same").arg(describe(*other), describe(node));
        } else {
            byAnnouncement.insert(announced, &node);
        }
    }

    // Texts a user reads: exposed as static text with their words, unless a control that
    // reads them (their button, row or field) holds them.
    const auto insideControl = [&](QQuickItem *item) {
        for (QQuickItem *at = item->parentItem(); at; at = at->parentItem())
            if (controls.contains(at))
                return true;
        return false;
    };
    // Lists items breadth first from the content item rather than from the accessibility tree,
    // because a text that is not exposed would be missing there.
    const QList<QQuickItem *> all = [&] {
        QList<QQuickItem *> out;
        QList<QQuickItem *> todo{window->contentItem()};
        while (!todo.isEmpty()) {
            QQuickItem *item = todo.takeFirst();
            out << item;
            todo += item->childItems();
        }
        return out;
    }();
    for (QQuickItem *item : all) {
        // Opacity along the ancestors counts here too: 0.2 inside 0.2 is 0.04, too faint to be
        // treated as drawn.
        if (!isText(item) || !item->isVisible() || drawnOpacity(item) < 0.05)
            continue;
        const QString text = item->property("text").toString().trimmed();
        // Separators and other marks without a letter or digit are drawing, not text.
        const bool words =
            std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
        if (!words || insideControl(item))
            continue;
        // Read as part of another node ("0 buttons active" is the count and its unit).
        const bool readElsewhere = std::any_of(tree.begin(), tree.end(), [&](const Node &node) {
            // The text's own node is excluded, or its name would satisfy the check by itself. The
            // match is a case-sensitive substring.
            return node.item != item && isShowing(node) && node.name.contains(text);
        });
        if (readElsewhere)
            continue;
        // Going on to the next item here limits an unexposed text to a single problem line.
        if (!exposed.contains(item)) {
            problems << QStringLiteral("text '%1' is not exposed").arg(text);
            continue;
        }
        for (const Node &node : tree)
            if (node.item == item && node.role == QAccessible::StaticText &&
                node.name.trimmed().isEmpty())
                problems << QStringLiteral("text '%1' is exposed without its words").arg(text);
    }
    return problems;
}

// Applies the same role and visibility filter as the control checks, in tree order; nodes that
// read alike each keep their line.
QStringList interactiveNodes(QQuickWindow *window) {
    QStringList out;
    for (const Node &node : walk(window))
        if (isInteractiveRole(node.role) && isShowing(node))
            out << describe(node);
    return out;
}

} // namespace kumopad::testing
