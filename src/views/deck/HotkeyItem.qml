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
    readonly property bool hovered: hover.hovered && !pointer.dragging
    readonly property bool dragging: pointer.dragging
    readonly property bool reducedMotion: Store.reducedMotion
    readonly property bool refused: shake.active
    property bool flashing: false

    property point dragStart: Qt.point(0, 0)
    property point dragPos: Qt.point(0, 0)
    property point pressPanel: Qt.point(0, 0)

    x: root.dragging ? root.dragPos.x : root.slotX
    y: root.dragging ? root.dragPos.y : root.slotY
    width: root.slotWidth
    height: root.slotHeight
    z: root.dragging ? 100 : (root.hovered ? 2 : 1)
    opacity: root.dragging ? 0.35 : 1
    // Under the pointer a tile grows by 2 %, a row by 0.8 %; locked ones stay as they are.
    scale: root.hovered && !root.locked ? (root.list ? 1.008 : 1.02) : 1
    transform: shake.shift

    Behavior on x {
        enabled: root.animateSlots && !root.dragging && !root.reducedMotion
        NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
    }
    Behavior on y {
        enabled: root.animateSlots && !root.dragging && !root.reducedMotion
        NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
    }
    Behavior on scale {
        enabled: !root.reducedMotion
        NumberAnimation { duration: 120; easing.type: Easing.OutQuad }
    }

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
        if (root.deck.activate(root.hotkeyId) && !root.list && visual.item)
            visual.item.ripple(px, py)
    }
    // The context menu, at a point of this item.
    function openMenu(px: real, py: real) {
        const p = root.mapToItem(null, px, py)
        root.deck.openMenu(root.hotkeyId, p.x, p.y, root.Window.width, root.Window.height)
    }
    function toggleLock() { Store.toggleLock(root.hotkeyId) }
    function cancelDrag() { pointer.cancel() }

    Shake {
        id: shake
        reducedMotion: root.reducedMotion
    }
    SequentialAnimation {
        id: flash
        PropertyAction { target: root; property: "flashing"; value: true }
        PauseAnimation { duration: 650 }
        PropertyAction { target: root; property: "flashing"; value: false }
    }
    Connections {
        target: root.deck
        function onShake(id: string) {
            if (id === root.hotkeyId)
                shake.run()
        }
        function onFlashConditions(id: string) {
            if (id === root.hotkeyId)
                flash.restart()
        }
    }

    HoverHandler { id: hover }

    UiPointerArea {
        id: pointer
        anchors.fill: parent
        rule: root.deck
        cursorShape: root.dragging ? Qt.ClosedHandCursor : Qt.PointingHandCursor

        onTapped: (px, py) => root.activate(px, py)
        onMenuRequested: (px, py) => root.openMenu(px, py)
        onDragStarted: {
            root.dragStart = Qt.point(root.slotX, root.slotY)
            root.dragPos = root.dragStart
            root.pressPanel = root.host.mapFromItem(null, pointer.pressScene.x, pointer.pressScene.y)
            root.deck.beginDrag(root.hotkeyId)
            root.deck.measureTargets(root.tabStrip.targetRects(root.host))
            root.host.dragStarted(root)
        }
        onDragMoved: (dx, dy) => {
            const pointerAt = Qt.point(root.pressPanel.x + dx, root.pressPanel.y + dy)
            const free = Qt.point(root.dragStart.x + dx, root.dragStart.y + dy)
            const kept = root.deck.keepInside(free, root.width, root.height)
            root.deck.dragTo(pointerAt, Qt.point(kept.x + root.width / 2, kept.y + root.height / 2))
            // Over a category tab the tile follows the pointer freely; elsewhere it stays in
            // its grid.
            root.dragPos = root.deck.dragTarget.length > 0 ? free : kept
            root.host.dragMoved(pointerAt)
        }
        onDragFinished: {
            root.deck.endDrag()
            root.host.dragEnded()
        }
        onDragCancelled: {
            root.deck.cancelDrag()
            root.host.dragEnded()
        }
    }

    Loader {
        id: visual
        anchors.fill: parent
        active: root.shown || root.dragging
        sourceComponent: root.list ? rowVisual : tileVisual
    }
    FocusRing {
        radius: root.list ? Theme.radiusSmall + gap : Theme.radiusMedium + gap
    }

    Component {
        id: tileVisual
        HotkeyTile { hk: root }
    }
    Component {
        id: rowVisual
        HotkeyRow { hk: root }
    }
}
