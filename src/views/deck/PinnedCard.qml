pragma ComponentBehavior: Bound
import QtQuick
import Kumopad

// One pin card: a 48 px square with the hotkey's icon, on while the hotkey is on, dimmed while
// it is locked. A click fires like a tile click (no ripple, no badge); right-click opens the
// "pin" context menu; dragging onto another card reorders the pins.
Rectangle {
    id: card

    property DeckPinnedModel pins
    // The PinnedSection (an Item here: the two files would otherwise need each other).
    property Item host
    property bool animateSlots: false

    required property int index
    required property string hotkeyId
    required property string name
    required property string icon
    required property bool hotkeyOn
    required property bool mixed
    required property bool locked
    required property bool cooling
    required property bool busy
    required property real slotX
    required property real slotY
    required property real slotWidth
    required property real slotHeight

    readonly property bool hovered: hover.hovered && !pointer.dragging
    readonly property bool dragging: pointer.dragging
    readonly property bool reducedMotion: Store.reducedMotion
    property point dragStart: Qt.point(0, 0)
    property point dragPos: Qt.point(0, 0)

    objectName: "pinCard"
    x: card.dragging ? card.dragPos.x : card.slotX
    y: card.dragging ? card.dragPos.y : card.slotY
    width: card.slotWidth
    height: card.slotHeight
    z: card.dragging ? 100 : 1
    opacity: card.dragging ? 0.35 : 1
    scale: card.hovered && !card.locked ? 1.04 : 1
    transform: shake.shift

    radius: Theme.radiusMedium
    color: card.locked ? Theme.surfaceLocked : (card.hotkeyOn ? Theme.accentSoft : Theme.surface2)
    border.width: 1
    border.color: shake.active && card.reducedMotion ? Theme.danger
                : card.hotkeyOn || card.mixed ? Theme.accentEdge
                : card.hovered ? Theme.hairStrong : Theme.hair

    Behavior on x {
        enabled: card.animateSlots && !card.dragging && !card.reducedMotion
        NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
    }
    Behavior on y {
        enabled: card.animateSlots && !card.dragging && !card.reducedMotion
        NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
    }
    Behavior on scale {
        enabled: !card.reducedMotion
        NumberAnimation { duration: 120; easing.type: Easing.OutQuad }
    }

    Accessible.role: Accessible.Button
    Accessible.name: card.name
    Accessible.checkable: true
    Accessible.checked: card.hotkeyOn && !card.mixed
    Accessible.checkStateMixed: card.mixed
    Accessible.description: [card.mixed ? Texts.t("hotkeyMixed", Texts.lang) : "",
                             card.locked ? Texts.t("lock", Texts.lang) : "",
                             card.cooling ? Texts.t("cooldownItem", Texts.lang) : ""]
                            .filter(s => s.length > 0).join(", ")
    Accessible.onPressAction: card.pins.activate(card.hotkeyId)
    Accessible.onToggleAction: Store.toggleLock(card.hotkeyId)
    function accessibleShowMenu() {
        const p = card.mapToItem(null, card.width / 2, card.height / 2)
        card.pins.openMenu(card.hotkeyId, p.x, p.y)
    }
    // By keyboard: Enter and Space fire, the arrows move among the cards, the Menu key and
    // Shift+F10 open the card's menu.
    activeFocusOnTab: true
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Menu
                || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            card.accessibleShowMenu()
            event.accepted = true
        } else if (event.key === Qt.Key_Space || event.key === Qt.Key_Return
                   || event.key === Qt.Key_Enter) {
            if (!event.isAutoRepeat)
                card.pins.activate(card.hotkeyId)
            event.accepted = true
        } else {
            event.accepted = KeyboardFocus.moveFocus(card, card.parent, event.key, event.modifiers)
        }
    }
    FocusRing {
        radius: Theme.radiusMedium + gap
        gap: 2
    }

    function cancelDrag() { pointer.cancel() }

    Shake {
        id: shake
        reducedMotion: card.reducedMotion
    }
    Connections {
        target: card.pins
        function onShake(id: string) {
            if (id === card.hotkeyId)
                shake.run()
        }
    }

    Icon {
        anchors.centerIn: parent
        name: card.icon
        size: 22
        color: Theme.text
        opacity: card.cooling ? 0.4 : (card.locked ? 0.45 : 1)
    }
    Rectangle {
        id: pinDot
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 6
        width: 6
        height: 6
        radius: 3
        visible: card.hotkeyOn || card.busy || card.mixed
        color: card.mixed ? "transparent" : card.hotkeyOn ? Theme.accentMark : Theme.hairStrong
        border.width: card.mixed ? 1 : 0
        border.color: Theme.accentMark
        // Mixed (on in one window, off in another): the dot is half filled.
        Item {
            visible: card.mixed
            width: parent.width / 2
            height: parent.height
            clip: true
            Rectangle {
                width: pinDot.width
                height: pinDot.height
                radius: pinDot.radius
                color: Theme.accentMark
            }
        }
    }

    HoverHandler { id: hover }

    UiPointerArea {
        id: pointer
        anchors.fill: parent
        rule: card.pins
        cursorShape: card.dragging ? Qt.ClosedHandCursor : Qt.PointingHandCursor

        onTapped: card.pins.activate(card.hotkeyId)
        onMenuRequested: (px, py) => {
            const p = card.mapToItem(null, px, py)
            card.pins.openMenu(card.hotkeyId, p.x, p.y)
        }
        onDragStarted: {
            card.dragStart = Qt.point(card.slotX, card.slotY)
            card.dragPos = card.dragStart
            card.pins.beginDrag(card.hotkeyId)
            card.host.dragStarted(card)
        }
        onDragMoved: (dx, dy) => {
            const kept = card.pins.keepInside(Qt.point(card.dragStart.x + dx, card.dragStart.y + dy),
                                              card.width, card.height)
            card.pins.dragTo(Qt.point(0, 0), Qt.point(kept.x + card.width / 2, kept.y + card.height / 2))
            card.dragPos = kept
        }
        onDragFinished: {
            card.pins.endDrag()
            card.host.dragEnded()
        }
        onDragCancelled: {
            card.pins.cancelDrag()
            card.host.dragEnded()
        }
    }
}
