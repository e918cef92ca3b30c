import QtQuick
import Kumopad

// One hotkey of the hotkey section, as a grid tile or a list row: sits in the slot the deck model
// gives it, fires on click, opens its context menu on right-click, and can be dragged onto
// another tile (reorder) or onto a category tab (move). The drawing is HotkeyTile / HotkeyRow.
Item {
    id: root

    // Set by the panel: the model, the panel itself (pointer coordinates of the drop targets)
    // and the tab strip (measures them).
    property DeckModel deck
    property Item host
    property DeckTabs tabStrip
    property bool animateSlots: false

    required property int index
    required property string hotkeyId
    required property string name
    required property string icon
    required property string keyText
    required property bool keyShown
    required property bool hotkeyOn
    required property bool mixed
    required property bool locked
    required property bool cooling
    required property bool cooldownBadge
    required property bool conditionsBadge
    required property bool autorevertBadge
    required property bool busy
    required property real slotX
    required property real slotY
    required property real slotWidth
    required property real slotHeight
    // Near the part of the deck in sight: only then is the tile or row drawn.
    required property bool shown

    readonly property bool list: root.deck && root.deck.view === "list"
    // The drawing with the pointer, the hover and the motion (HotkeyFace), made only while the
    // item is near the part in sight or dragged: out of sight a hotkey is this one item.
    property HotkeyFace face: null
    readonly property bool live: root.shown || root.dragging
    readonly property bool hovered: root.face !== null && root.face.hovered
    readonly property bool dragging: root.face !== null && root.face.dragging
    readonly property bool reducedMotion: Store.reducedMotion
    // Made at the first refusal and the first flash: most hotkeys never have either.
    property Shake shake: null
    property Timer flashEnd: null
    readonly property bool refused: root.shake !== null && root.shake.active
    property bool flashing: false

    property point dragStart: Qt.point(0, 0)
    property point dragPos: Qt.point(0, 0)
    property point pressPanel: Qt.point(0, 0)

    x: root.face ? root.face.placeX : root.slotX
    y: root.face ? root.face.placeY : root.slotY
    width: root.slotWidth
    height: root.slotHeight
    z: root.dragging ? 100 : (root.hovered ? 2 : 1)
    opacity: root.dragging ? 0.35 : 1
    scale: root.face ? root.face.grown : 1

    onLiveChanged: root.placeFace()
    onListChanged: root.placeFace()
    Component.onCompleted: root.placeFace()

    objectName: "deckItem"
    Accessible.role: Accessible.Button
    Accessible.name: root.name
    Accessible.checkable: true
    Accessible.checked: root.hotkeyOn && !root.mixed
    Accessible.checkStateMixed: root.mixed
    Accessible.description: [root.mixed ? Texts.t("hotkeyMixed", Texts.lang) : "",
                             root.locked ? Texts.t("lock", Texts.lang) : "",
                             root.cooling ? Texts.t("cooldownItem", Texts.lang) : "",
                             root.keyShown ? root.keyText : ""].filter(s => s.length > 0).join(", ")
    Accessible.onPressAction: root.activate(root.width / 2, root.height / 2)
    // The hover-only lock and menu buttons, as actions of the tile itself.
    Accessible.onToggleAction: root.toggleLock()
    function accessibleShowMenu() { root.openMenu(root.width / 2, root.height / 2) }

    // The deck is one stop of the Tab chain, at its current tile; the arrows, Home/End and
    // Page Up/Down move among the tiles, Enter and Space fire, the Menu key and Shift+F10 open
    // the context menu (with the lock, pin and editors of the tile's hover buttons).
    activeFocusOnTab: root.host !== null && root.host.isTabStop(root.hotkeyId, root.index)
    onActiveFocusChanged: if (root.activeFocus && root.host) root.host.tileFocused(root)
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Menu
                || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            root.openMenu(root.width / 2, root.height / 2)
            event.accepted = true
        } else if ((event.key === Qt.Key_Space || event.key === Qt.Key_Return
                    || event.key === Qt.Key_Enter) && !event.isAutoRepeat) {
            root.activate(root.width / 2, root.height / 2)
            event.accepted = true
        } else {
            event.accepted = KeyboardFocus.moveFocus(root, root.parent, event.key, event.modifiers,
                                                     root.host ? root.host.pageHeight : 0)
        }
    }

    function activate(px: real, py: real) {
        if (root.deck.activate(root.hotkeyId) && root.face)
            root.face.ripple(px, py)
    }
    // The context menu, at a point of this item.
    function openMenu(px: real, py: real) {
        const p = root.mapToItem(null, px, py)
        root.deck.openMenu(root.hotkeyId, p.x, p.y, root.Window.width, root.Window.height)
    }
    function toggleLock() { Store.toggleLock(root.hotkeyId) }
    function cancelDrag() {
        if (root.face)
            root.face.cancelDrag()
    }

    // The refusal shake (the panel calls it for the deck's shake signal).
    function runShake() {
        if (!root.shake) {
            root.shake = root.host.shakeMaker.createObject(root)
            root.transform = [root.shake.shift]
        }
        root.shake.reducedMotion = root.reducedMotion
        root.shake.run()
    }
    // The conditions badge pulses for 650 ms (a refused click on unmet conditions).
    function runFlash() {
        if (!root.flashEnd)
            root.flashEnd = root.host.flashEndMaker.createObject(root, { hk: root })
        root.flashing = true
        root.flashEnd.restart()
    }

    // Makes the face while the item is live, of the view's kind, and drops it otherwise.
    function placeFace() {
        const maker = !root.live || !root.host ? null
                    : root.list ? root.host.rowMaker : root.host.tileMaker
        if (root.face && maker && root.face.list === root.list)
            return
        if (root.face) {
            root.face.visible = false
            root.face.destroy()
            root.face = null
        }
        if (maker)
            root.face = maker.createObject(root, { hk: root })
    }

    // The face's pointer: a drag of the item, onto another tile or onto a category tab.
    function dragBegan() {
        root.dragStart = Qt.point(root.slotX, root.slotY)
        root.dragPos = root.dragStart
        root.pressPanel = root.host.mapFromItem(null, root.face.pressScene.x,
                                                root.face.pressScene.y)
        root.deck.beginDrag(root.hotkeyId)
        root.deck.measureTargets(root.tabStrip.targetRects(root.host))
        root.host.dragStarted(root)
    }
    function dragMovedBy(dx: real, dy: real) {
        const pointerAt = Qt.point(root.pressPanel.x + dx, root.pressPanel.y + dy)
        const free = Qt.point(root.dragStart.x + dx, root.dragStart.y + dy)
        const kept = root.deck.keepInside(free, root.width, root.height)
        root.deck.dragTo(pointerAt, Qt.point(kept.x + root.width / 2, kept.y + root.height / 2))
        // Over a category tab the tile follows the pointer freely; elsewhere it stays in its
        // grid.
        root.dragPos = root.deck.dragTarget.length > 0 ? free : kept
        root.host.dragMoved(pointerAt)
    }
    function dragFinished() {
        root.deck.endDrag()
        root.host.dragEnded()
    }
    function dragCancelled() {
        root.deck.cancelDrag()
        root.host.dragEnded()
    }
}
