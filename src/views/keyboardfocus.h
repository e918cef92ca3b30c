#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

class QQuickItem;
class QQuickWindow;

namespace kumopad {

namespace focusnav {

// A move of the keyboard focus among peers laid out on a page: a grid of tiles, a strip of
// tabs, a list of rows or a menu.
enum class Move { Left, Right, Up, Down, First, Last, PageUp, PageDown };

// The move an arrow, Home/End or Page Up/Down key asks for, or none for any other key (and for
// those keys with Ctrl, Alt or Meta held, which belong to other bindings).
std::optional<Move> moveForKey(int key, Qt::KeyboardModifiers modifiers);

// The index the focus goes to from `from` among `rects` (the peers' rectangles in one
// coordinate system, in reading order). Left and Right step to the previous and next peer in
// order; Up and Down go to the nearest row beyond the current peer's top or bottom edge (the
// peers whose vertical centre is that row's), to the peer horizontally closest there;
// Page Up / Page Down do the same `page` pixels away, stopping at the first or last row;
// First and Last go to the ends. Returns `from` when there is nowhere to go, -1 for no rects.
int step(const QList<QRectF> &rects, int from, Move move, qreal page = 0);

} // namespace focusnav

// Keyboard focus for the whole interface, as QML sees it (`KeyboardFocus`):
//
// - `keyboardDriven`: whether the last input was a key rather than a pointer press; a focus
//   ring shows only then, so a click never draws one but Tab, an arrow or a shortcut does.
// - Modal layers: `trap(layer)` when a dialog or menu opens makes it the only place the keyboard
//   reaches. Tab and Shift+Tab cycle among its controls; a key while the focus is elsewhere moves
//   the focus into the layer instead of acting behind it. `release(layer)` gives the focus back
//   to the control that had it when the layer opened (its opener), or, when that one is gone, to
//   what `give` named meanwhile, else to the first control of the window.
// - Items above the layers: `setAboveLayers(item, true)` names a control drawn above every
//   modal layer (the compact mode's floating button). It stays in the Tab cycle of a trapped
//   layer and takes its own keys while a layer is up; everything else stays behind the trap.
// - `moveFocus`: arrow keys, Home/End and Page Up/Down among peers of the same objectName.
class KeyboardFocus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool keyboardDriven READ keyboardDriven NOTIFY keyboardDrivenChanged)
    Q_PROPERTY(bool trapped READ trapped NOTIFY trappedChanged)
    // The window's own key bindings, as QKeySequence text (for Shortcut) and as shown to the
    // user (tooltips). They stay clear of VTube Studio's usual bindings: plain keys and
    // Ctrl/Shift with a digit.
    Q_PROPERTY(QString compactSequence READ compactSequence CONSTANT)
    Q_PROPERTY(QString resetSequence READ resetSequence CONSTANT)
    Q_PROPERTY(QString searchSequence READ searchSequence CONSTANT)
    Q_PROPERTY(QString compactShortcut READ compactShortcut CONSTANT)
    Q_PROPERTY(QString resetShortcut READ resetShortcut CONSTANT)
    Q_PROPERTY(QString searchShortcut READ searchShortcut CONSTANT)

public:
    explicit KeyboardFocus(QObject *parent = nullptr);
    ~KeyboardFocus() override;

    bool keyboardDriven() const { return m_keyboardDriven; }
    bool trapped() const { return !m_layers.empty(); }
    static QString compactSequence() { return QStringLiteral("Ctrl+Shift+M"); }
    static QString resetSequence() { return QStringLiteral("Ctrl+Shift+R"); }
    static QString searchSequence() { return QStringLiteral("Ctrl+F"); }
    static QString compactShortcut() { return shown(compactSequence()); }
    static QString resetShortcut() { return shown(resetSequence()); }
    static QString searchShortcut() { return shown(searchSequence()); }
    // A key sequence as the platform writes it (Ctrl+Shift+M; ⇧⌘M on macOS).
    static QString shown(const QString &sequence);

    // The layer whose controls have the keyboard now, or null.
    QQuickItem *topLayer() const;

    Q_INVOKABLE void trap(QQuickItem *layer);
    Q_INVOKABLE void release(QQuickItem *layer);
    // Keeps `item` reachable while layers are up (on) or puts it back behind them (off).
    Q_INVOKABLE void setAboveLayers(QQuickItem *item, bool on);
    // Whether `item` lies in a control set above the layers.
    Q_INVOKABLE bool aboveLayers(QQuickItem *item) const;
    // Hands the focus to `item` (by keyboard), or, while a layer is up and `item` is outside
    // it, makes `item` where the focus returns when the layers close.
    Q_INVOKABLE void give(QQuickItem *item);
    // The first control in `scope` the Tab key reaches, or null.
    Q_INVOKABLE QQuickItem *firstIn(QQuickItem *scope) const;
    // Gives the focus to the first control of `scope`; false when it has none.
    Q_INVOKABLE bool focusFirstIn(QQuickItem *scope);
    // Whether `item` is `scope` or lies inside it.
    Q_INVOKABLE bool contains(QQuickItem *scope, QQuickItem *item) const {
        return inside(item, scope);
    }
    static bool inside(const QQuickItem *item, const QQuickItem *scope);
    // The next (or previous) control after `from` in the Tab order inside `scope`, or null.
    Q_INVOKABLE QQuickItem *next(QQuickItem *scope, QQuickItem *from, bool forward = true) const {
        return cycle(scope, from, forward);
    }
    // Moves the focus from `current` for `key` (Qt.Key_*) to one of its peers: the visible,
    // enabled items under `container` with the same objectName (or, with `prefix`, whose
    // objectName starts with it). False (the key is not used) when the key is no move; true
    // when it is one, even at the end of the peers.
    Q_INVOKABLE bool moveFocus(QQuickItem *current, QQuickItem *container, int key,
                               int modifiers = 0, qreal page = 0, const QString &prefix = {});

    // The next control after (or before) `from` in the Tab order that lies inside `scope`,
    // going round the window's chain; null when the scope has none.
    static QQuickItem *cycle(QQuickItem *scope, QQuickItem *from, bool forward);
    // The same among several scopes: the next control in the chain inside any of them.
    static QQuickItem *cycle(const QList<QQuickItem *> &scopes, QQuickItem *from, bool forward);

Q_SIGNALS:
    void keyboardDrivenChanged();
    void trappedChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Layer {
        QPointer<QQuickItem> layer;
        QPointer<QQuickItem> opener;
    };
    void setKeyboardDriven(bool on);
    static bool usable(const QQuickItem *item);
    void prune();

    bool m_keyboardDriven = false;
    std::vector<Layer> m_layers;
    QList<QPointer<QQuickItem>> m_above;
    // Named by give() while a layer was up: where the focus goes if an opener is gone.
    QPointer<QQuickItem> m_fallback;
};

} // namespace kumopad
