/*
 * Wraps the accessibility interface Qt Quick builds for an item in one that adds the disabled and
 * offscreen states and a show-menu action. Once installAccessibleControls() has registered the
 * factory, a query for an item reaches controlFactory(), which repeats the query with itself
 * switched off to get Qt Quick's interface and puts a ControlInterface around it. Other calls are
 * forwarded to that inner interface, which stays in Qt's cache until the wrapper is destroyed.
 */
#include "views/accessiblecontrols.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QMetaMethod>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

namespace kumopad {

namespace {

// The lookup by signature needs the parentheses, while doAction() invokes the same method by its
// bare name, so a rename has to change both.
constexpr const char *kShowMenuMethod = "accessibleShowMenu()";

// Scrolled or slid out of its view: no part of it inside the window and every clipping
// ancestor.
bool outOfSight(QQuickItem *item) {
    if (item->width() <= 0 || item->height() <= 0)
        return false; // an item without an area of its own is where its children are
    // Everything is compared in scene coordinates. Example: an item at y 500 to 540 in a 600 high
    // window passes the window test, but a clipping list covering y 0 to 400 leaves nothing of it,
    // so it is out of sight. At y 380 to 420 a strip of 20 remains and it counts as in sight.
    QRectF sight = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (QQuickWindow *window = item->window())
        sight &= QRectF(QPointF(0, 0), QSizeF(window->size()));
    // Ancestors that do not clip are skipped, since children may draw outside them. The walk ends
    // early once nothing is left.
    for (QQuickItem *at = item->parentItem(); at && !sight.isEmpty(); at = at->parentItem())
        if (at->clip())
            sight &= at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
    return sight.isEmpty();
}

bool offersShowMenu(const QObject *object) {
    return object && object->metaObject()->indexOfMethod(kShowMenuMethod) >= 0;
}

// Qt Quick's interface for an item, with the disabled state and the show-menu action added.
class ControlInterface final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The id is taken here because the destructor needs it to release the inner interface through
    // the cache; deleting m_inner directly would leave the cache with a dangling entry.
    ControlInterface(QQuickItem *item, QAccessibleInterface *inner)
        : m_item(item), m_inner(inner), m_innerId(QAccessible::uniqueId(inner)) {}
    ~ControlInterface() override {
        // The inner interface is in Qt's cache under its own id: it goes with this one.
        QAccessible::deleteAccessibleInterface(m_innerId);
    }

    bool isValid() const override { return m_item && m_inner->isValid(); }
    QObject *object() const override { return m_item; }
    QWindow *window() const override { return m_inner->window(); }
    QList<std::pair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        return m_inner->relations(match);
    }
    QAccessibleInterface *focusChild() const override { return m_inner->focusChild(); }
    QAccessibleInterface *childAt(int x, int y) const override { return m_inner->childAt(x, y); }
    QAccessibleInterface *parent() const override { return m_inner->parent(); }
    QAccessibleInterface *child(int index) const override { return m_inner->child(index); }
    int childCount() const override { return m_inner->childCount(); }
    int indexOfChild(const QAccessibleInterface *child) const override {
        return m_inner->indexOfChild(child);
    }
    QString text(QAccessible::Text t) const override { return m_inner->text(t); }
    void setText(QAccessible::Text t, const QString &text) override { m_inner->setText(t, text); }
    QRect rect() const override { return m_inner->rect(); }
    QAccessible::Role role() const override { return m_inner->role(); }
    QAccessible::State state() const override {
        QAccessible::State s = m_inner->state();
        // isEnabled() also covers disabled ancestors. Focusable is cleared along with it so that
        // the two states do not contradict each other.
        if (m_item && !m_item->isEnabled()) {
            s.disabled = true;
            s.focusable = false;
        }
        // An invisible item keeps that state alone; the geometry is examined for the others.
        if (m_item && !s.invisible && outOfSight(m_item))
            s.offscreen = true;
        return s;
    }
    QColor foregroundColor() const override { return m_inner->foregroundColor(); }
    QColor backgroundColor() const override { return m_inner->backgroundColor(); }

    void *interface_cast(QAccessible::InterfaceType type) override {
        // The result travels as void*, so the cast must select the action base explicitly: with
        // two base classes its address can differ from that of this object.
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return m_inner->interface_cast(type);
    }

    QStringList actionNames() const override {
        if (m_item && !m_item->isEnabled())
            return {};
        QStringList names = innerActions() ? innerActions()->actionNames() : QStringList();
        // The contains() test keeps the action from being listed twice when Qt Quick already
        // offers it.
        if (offersShowMenu(m_item) && !names.contains(showMenuAction()))
            names << showMenuAction();
        return names;
    }
    QString localizedActionDescription(const QString &name) const override {
        return innerActions() ? innerActions()->localizedActionDescription(name)
                              : QAccessibleActionInterface::localizedActionDescription(name);
    }
    void doAction(const QString &name) override {
        // Checked again here because the item may have been disabled or destroyed since a reader
        // fetched the action names.
        if (!m_item || !m_item->isEnabled())
            return;
        if (name == showMenuAction() && offersShowMenu(m_item)) {
            QMetaObject::invokeMethod(m_item, "accessibleShowMenu");
            return;
        }
        if (QAccessibleActionInterface *actions = innerActions())
            actions->doAction(name);
    }
    QStringList keyBindingsForAction(const QString &name) const override {
        return innerActions() ? innerActions()->keyBindingsForAction(name) : QStringList();
    }

private:
    // Null when the inner interface has no actions, so callers test the result before using it.
    QAccessibleActionInterface *innerActions() const { return m_inner->actionInterface(); }

    QPointer<QQuickItem> m_item;
    QAccessibleInterface *m_inner;
    QAccessible::Id m_innerId;
};

// True while controlFactory() asks for the inner interface. Without it the nested query would come
// back to the same factory and recurse without end.
bool g_building = false;

QAccessibleInterface *controlFactory(const QString &, QObject *object) {
    // Asked once per class of the object's chain: answer at the most derived one only.
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item || g_building)
        return nullptr;
    g_building = true;
    // Qt Quick's own answer, built by the factories below this one.
    QAccessibleInterface *inner = QAccessible::queryAccessibleInterface(object);
    g_building = false;
    if (!inner)
        return nullptr;
    return new ControlInterface(item, inner);
}

} // namespace

void installAccessibleControls() {
    static const bool installed = [] {
        QAccessible::installFactory(controlFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace kumopad
