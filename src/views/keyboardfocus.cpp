/*
 * Tracks whether keys or a pointer drive the interface and confines keyboard focus to the topmost
 * modal layer. An application-wide event filter sees each key press at its window first; while a
 * layer is up there, it moves Tab focus itself and swallows keys aimed behind the layer. trap and
 * release keep a stack of layers, each with the control that gets the focus back, and give names a
 * substitute for when that control is gone. Separately, moveFocus gathers peer items, sorts them
 * into reading order and lets the geometry in focusnav pick the next one. Stored items are
 * QPointers, so destroyed ones read as null.
 */
#include "views/keyboardfocus.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace kumopad {

namespace focusnav {

std::optional<Move> moveForKey(int key, Qt::KeyboardModifiers modifiers) {
    // Shift is not tested, so Shift+Left still counts as Left.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    switch (key) {
    case Qt::Key_Left:
        return Move::Left;
    case Qt::Key_Right:
        return Move::Right;
    case Qt::Key_Up:
        return Move::Up;
    case Qt::Key_Down:
        return Move::Down;
    case Qt::Key_Home:
        return Move::First;
    case Qt::Key_End:
        return Move::Last;
    case Qt::Key_PageUp:
        return Move::PageUp;
    case Qt::Key_PageDown:
        return Move::PageDown;
    default:
        return std::nullopt;
    }
}

namespace {

// The peers of the row whose centre is `rowY`, the one horizontally closest to `x`.
int closestInRow(const QList<QRectF> &rects, qreal rowY, qreal x) {
    // Stays -1 until a peer of the row is found; on equal distances the earlier index wins.
    int best = -1;
    qreal bestDistance = 0;
    for (int i = 0; i < rects.size(); ++i) {
        const QRectF &r = rects[i];
        // A peer belongs to the row when its centre is less than half its own height away: with
        // height 40 and rowY 100, centres strictly between 80 and 120 match. The 0.5 floor keeps
        // items of almost no height matchable.
        if (std::abs(r.center().y() - rowY) >= std::max<qreal>(r.height() / 2, 0.5))
            continue;
        const qreal distance = std::abs(r.center().x() - x);
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

int step(const QList<QRectF> &rects, int from, Move move, qreal page) {
    const int n = int(rects.size());
    if (n == 0)
        return -1;
    // An out-of-range start is pulled to the nearest end, so the indexing below is valid.
    from = std::clamp(from, 0, n - 1);
    switch (move) {
    case Move::Left:
        return std::max(0, from - 1);
    case Move::Right:
        return std::min(n - 1, from + 1);
    case Move::First:
        return 0;
    case Move::Last:
        return n - 1;
    default:
        break;
    }

    const QRectF current = rects[from];
    const qreal cy = current.center().y();
    const bool down = move == Move::Down || move == Move::PageDown;
    const bool paged = move == Move::PageUp || move == Move::PageDown;
    // Row centres beyond the current peer's edge in the direction of the move.
    std::optional<qreal> nearest;
    std::optional<qreal> withinPage;
    for (const QRectF &r : rects) {
        const qreal y = r.center().y();
        // Comparing centres with the current edge leaves out the current row even when its items
        // differ slightly in height or offset.
        const bool beyond = down ? y > current.bottom() : y < current.top();
        if (!beyond)
            continue;
        const qreal distance = std::abs(y - cy);
        if (!nearest || distance < std::abs(*nearest - cy))
            nearest = y;
        // Among rows within the page the farthest wins, while nearest keeps the closest row of
        // all. With centres at 20, 70, 120 and 170, starting at 20 with a page of 110, the
        // distances are 50, 100 and 150, so 120 is chosen.
        if (paged && distance <= page && (!withinPage || distance > std::abs(*withinPage - cy)))
            withinPage = y;
    }
    if (!nearest)
        return from;
    // A page shorter than the distance to the next row still moves by one row, so Page Down never
    // sticks while a row remains below.
    const qreal rowY = paged && withinPage ? *withinPage : *nearest;
    const int to = closestInRow(rects, rowY, current.center().x());
    return to < 0 ? from : to;
}

} // namespace focusnav

QString KeyboardFocus::shown(const QString &sequence) {
    return QKeySequence(sequence, QKeySequence::PortableText).toString(QKeySequence::NativeText);
}

KeyboardFocus::KeyboardFocus(QObject *parent) : QObject(parent) {
    // Installed on the application, the filter runs before any object's own handling, which lets
    // it stop a key before the focused item sees it.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

KeyboardFocus::~KeyboardFocus() {
    // The application object may already be gone when this is destroyed during shutdown.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void KeyboardFocus::setKeyboardDriven(bool on) {
    if (m_keyboardDriven == on)
        return;
    m_keyboardDriven = on;
    Q_EMIT keyboardDrivenChanged();
}

bool KeyboardFocus::usable(const QQuickItem *item) {
    // Visibility and enabled state in Qt Quick include the ancestors, so an item in a hidden or
    // disabled parent is not usable either.
    return item && item->window() && item->isVisible() && item->isEnabled();
}

bool KeyboardFocus::inside(const QQuickItem *item, const QQuickItem *scope) {
    if (!scope)
        return false;
    // Walks the visual parents, not the QObject parents. The item itself counts as inside, and a
    // null item gives false.
    for (const QQuickItem *at = item; at; at = at->parentItem())
        if (at == scope)
            return true;
    return false;
}

void KeyboardFocus::prune() {
    // trapped() counts stack entries, including those whose layer has been destroyed, so the state
    // is compared before and after to announce the change just once.
    const bool was = trapped();
    m_layers.erase(std::remove_if(m_layers.begin(), m_layers.end(),
                                  [](const Layer &l) { return l.layer.isNull(); }),
                   m_layers.end());
    // The fallback matters only while layers are up; kept longer, it could draw the focus to an
    // outdated control after a later layer closes.
    if (!trapped())
        m_fallback = nullptr;
    if (was != trapped())
        Q_EMIT trappedChanged();
}

QQuickItem *KeyboardFocus::topLayer() const {
    // Skips destroyed layers without removing them, so the answer is right even before prune runs.
    for (auto it = m_layers.rbegin(); it != m_layers.rend(); ++it)
        if (it->layer)
            return it->layer;
    return nullptr;
}

void KeyboardFocus::trap(QQuickItem *layer) {
    if (!layer)
        return;
    prune();
    // Trapping a layer again changes nothing: it keeps its place in the stack and its first
    // opener.
    for (const Layer &l : m_layers)
        if (l.layer == layer)
            return;
    QQuickItem *focused = layer->window() ? layer->window()->activeFocusItem() : nullptr;
    // Focus already in the layer, or on the window's bare content item, is no control to return
    // to. The opener stays null, and give or release finds another target.
    if (inside(focused, layer) ||
        focused == (layer->window() ? layer->window()->contentItem() : nullptr))
        focused = nullptr;
    m_layers.push_back(Layer{layer, focused});
    if (m_layers.size() == 1)
        Q_EMIT trappedChanged();
}

void KeyboardFocus::setAboveLayers(QQuickItem *item, bool on) {
    if (!item)
        return;
    // Removing the item first means that setting it twice leaves one entry; destroyed items are
    // dropped on the way.
    m_above.removeIf([item](const QPointer<QQuickItem> &at) { return at.isNull() || at == item; });
    if (on)
        m_above << item;
}

bool KeyboardFocus::aboveLayers(QQuickItem *item) const {
    for (const QPointer<QQuickItem> &above : m_above)
        if (above && usable(above) && inside(item, above))
            return true;
    return false;
}

void KeyboardFocus::release(QQuickItem *layer) {
    auto it = std::find_if(m_layers.begin(), m_layers.end(),
                           [layer](const Layer &l) { return l.layer == layer; });
    if (it == m_layers.end())
        return;
    const Layer closed = *it;
    // Must be worked out before the erase, which invalidates the iterator.
    const bool wasTop = it + 1 == m_layers.end();
    it = m_layers.erase(it);
    // Signalled here because prune below compares against the already empty stack and would report
    // no change.
    if (m_layers.empty())
        Q_EMIT trappedChanged();
    // A layer opened from this one (a dialog from a menu entry) returns to this one's opener;
    // the entry it was opened from may be gone already, or taken out of the menu.
    for (; it != m_layers.end(); ++it)
        if (!usable(it->opener) || inside(it->opener, closed.layer))
            it->opener = closed.opener;
    // Copied first because prune clears m_fallback once no layer is left, and the target choice
    // below still needs it.
    QPointer<QQuickItem> fallback = m_fallback;
    prune();
    // Closing a layer beneath another one leaves the focus where it is.
    if (!wasTop)
        return;
    // The user has moved to a control above the layers meanwhile: the focus stays there.
    if (layer && layer->window() && aboveLayers(layer->window()->activeFocusItem())) {
        if (!trapped())
            m_fallback = nullptr;
        return;
    }

    QQuickItem *target = closed.opener;
    // The opener can be hidden, disabled or part of the layer just closed; then the control named
    // through give takes its place, if usable.
    if (!usable(target) || inside(target, closed.layer))
        target = usable(fallback) ? fallback.data() : nullptr;
    // While another layer remains, the focus must land inside it. This also covers a null target,
    // which is inside nothing.
    if (QQuickItem *top = topLayer(); top && !inside(target, top))
        target = firstIn(top);
    if (!target && layer && layer->window())
        target = firstIn(layer->window()->contentItem());
    if (target)
        target->forceActiveFocus(Qt::OtherFocusReason);
    if (!trapped())
        m_fallback = nullptr;
}

void KeyboardFocus::give(QQuickItem *item) {
    if (!item)
        return;
    prune();
    if (QQuickItem *top = topLayer(); top && !inside(item, top)) {
        m_fallback = item;
        // Layers with a usable opener keep it; item fills in only where the opener is missing or
        // unusable.
        for (Layer &l : m_layers)
            if (!l.opener || !usable(l.opener))
                l.opener = item;
        return;
    }
    item->forceActiveFocus(Qt::OtherFocusReason);
}

QQuickItem *KeyboardFocus::cycle(QQuickItem *scope, QQuickItem *from, bool forward) {
    return cycle(QList<QQuickItem *>{scope}, from, forward);
}

QQuickItem *KeyboardFocus::cycle(const QList<QQuickItem *> &scopes, QQuickItem *from,
                                 bool forward) {
    QQuickItem *scope = scopes.value(0);
    if (!scope || !scope->window())
        return nullptr;
    // The first scope is a container (a layer); the others may be controls themselves.
    const auto inScope = [&scopes, scope](QQuickItem *item) {
        // The first scope never matches itself, so Tab cannot stop on the layer's own item, while
        // a control listed as a further scope can be returned.
        for (QQuickItem *s : scopes)
            if (s && inside(item, s) && (item != s || s != scope))
                return true;
        return false;
    };
    QQuickItem *start = from ? from : scope;
    QQuickItem *first = nullptr;
    QQuickItem *at = start;
    // The chain is finite: it has come round once it returns to where it started or to the
    // first control it gave.
    for (int guard = 0; guard < 100000; ++guard) {
        at = at->nextItemInFocusChain(forward);
        // The start is never returned, so a scope whose only control is from gives null. The check
        // on first is needed when the start is no tab stop and the chain never comes back to it.
        if (!at || at == start || at == first)
            return nullptr;
        if (!first)
            first = at;
        if (inScope(at) && usable(at))
            return at;
    }
    return nullptr;
}

QQuickItem *KeyboardFocus::firstIn(QQuickItem *scope) const {
    if (!scope)
        return nullptr;
    // cycle never returns its start, so a scope that is itself a tab stop has to be tested here.
    if (scope->activeFocusOnTab() && usable(scope))
        return scope;
    return cycle(scope, scope, true);
}

bool KeyboardFocus::focusFirstIn(QQuickItem *scope) {
    QQuickItem *first = firstIn(scope);
    if (!first)
        return false;
    first->forceActiveFocus(Qt::OtherFocusReason);
    return true;
}

bool KeyboardFocus::moveFocus(QQuickItem *current, QQuickItem *container, int key, int modifiers,
                              qreal page, const QString &prefix) {
    const auto move = focusnav::moveForKey(key, Qt::KeyboardModifiers(modifiers));
    if (!move || !current || !container)
        return false;
    const QString name = current->objectName();
    QList<QQuickItem *> peers;
    std::vector<QQuickItem *> pending{container};
    while (!pending.empty()) {
        QQuickItem *item = pending.back();
        pending.pop_back();
        const bool peer =
            prefix.isEmpty() ? item->objectName() == name : item->objectName().startsWith(prefix);
        if (item != container && peer && usable(item)) {
            peers << item;
            continue; // peers do not hold peers
        }
        // Nothing below an invisible item can be usable, so the whole branch is skipped.
        if (!item->isVisible())
            continue;
        const QList<QQuickItem *> children = item->childItems();
        // Pushed in reverse so that the stack yields children in their own order; peers at equal
        // positions then keep that order through the stable sort.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back(*it);
    }
    // A current item that is hidden, disabled or differently named is no peer, and the key is left
    // for others to handle.
    if (!peers.contains(current))
        return false;
    QList<QRectF> rects;
    QList<int> order;
    for (int i = 0; i < peers.size(); ++i) {
        // Peers may sit under different parents, so their rectangles are brought into the
        // container's coordinates before being compared.
        rects << container->mapRectFromItem(peers[i],
                                            QRectF(0, 0, peers[i]->width(), peers[i]->height()));
        order << i;
    }
    // Reading order: by row, then from the left.
    std::stable_sort(order.begin(), order.end(), [&rects](int a, int b) {
        // Tops within half a pixel count as one row, so rounding does not split it.
        if (std::abs(rects[a].top() - rects[b].top()) > 0.5)
            return rects[a].top() < rects[b].top();
        return rects[a].left() < rects[b].left();
    });
    QList<QRectF> sorted;
    int from = 0;
    for (int i = 0; i < order.size(); ++i) {
        sorted << rects[order[i]];
        if (peers[order[i]] == current)
            from = i;
    }
    // The result is a position in sorted, which order maps back to peers: with order 2, 0, 1,
    // position 0 is peers[2].
    const int to = focusnav::step(sorted, from, *move, page > 0 ? page : container->height());
    if (to >= 0 && to != from)
        peers[order[to]]->forceActiveFocus(Qt::OtherFocusReason);
    return true;
}

bool KeyboardFocus::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        // Only the window's own copy of a press is considered, not its later delivery to items.
        // The event is always passed on.
        if (watched->isWindowType())
            setKeyboardDriven(false);
        return false;
    case QEvent::KeyPress:
        break;
    default:
        return false;
    }
    auto *window = qobject_cast<QQuickWindow *>(watched);
    if (!window)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // A modifier pressed alone leaves the state as it was, so holding Ctrl for a click does not
    // bring up the focus ring.
    switch (key->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
        break;
    default:
        setKeyboardDriven(true);
    }

    prune();
    QQuickItem *top = topLayer();
    // A layer restricts only the window it is in; keys in other windows pass untouched.
    if (!top || top->window() != window)
        return false;
    QQuickItem *focused = window->activeFocusItem();
    const bool tab = (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
                     !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    const bool above = aboveLayers(focused);
    if (tab) {
        // Going back can arrive as Backtab or as Tab with Shift; both make this false.
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        // The Tab cycle is the layer's controls and, in their chain order, the controls above
        // the layers in this window.
        QList<QQuickItem *> scopes{top};
        for (const QPointer<QQuickItem> &item : m_above)
            if (item && item->window() == window && usable(item) && !inside(item, top))
                scopes << item.data();
        // With the focus behind the layer, the search starts from the layer itself.
        QQuickItem *from = inside(focused, top) || above ? focused : top;
        if (QQuickItem *next = cycle(scopes, from, forward))
            next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        // Consumed even when there is no next control; otherwise the default Tab handling would
        // carry the focus out of the layer.
        return true;
    }
    if (above)
        return false;
    if (!inside(focused, top)) {
        // Nothing behind the layer acts on a key: the key brings the focus into the layer.
        if (!focusFirstIn(top))
            top->forceActiveFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

} // namespace kumopad
