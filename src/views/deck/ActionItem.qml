pragma ComponentBehavior: Bound
import QtQuick
import Kumopad

// One combo or counted schedule of the actions column: a card (grid view) with icon, name, meta
// line and state mark, or a one-line row with icon, name and a check, play/stop mark or lock
// button. Clicking, right-clicking and dragging go through the column's ActionsModel.
Item {
    id: item

    required property int index
    required property string key
    required property string kind
    required property string name
    required property string icon
    required property bool active
    required property bool locked
    required property bool running
    required property string meta
    required property string cardMark
    required property string rowMark
    required property string rowLockIcon
    required property string rowLockTipKey

    required property ActionsModel actions
    required property ActionDragLayout layout
    property Item focusTarget: null

    readonly property bool grid: actions.gridView
    readonly property bool on: kind === "combo" ? active : running
    readonly property bool dragged: layout.dragIndex === index
    readonly property bool hovered: pointer.containsMouse && !layout.dragging
    readonly property point at: layout.position(index)

    function activate() { item.actions.activate(item.key) }

    x: at.x
    y: at.y
    z: dragged ? 10 : 0
    width: layout.cellWidth
    height: layout.cellHeight
    opacity: dragged ? 0.35 : 1
    activeFocusOnTab: true
    transform: Translate { id: shift }

    Behavior on y {
        enabled: !item.dragged && !Store.reducedMotion
        NumberAnimation { duration: 160; easing.type: Easing.OutCubic }
    }

    Accessible.role: Accessible.Button
    Accessible.name: item.name
    Accessible.description: item.locked ? item.meta + ", " + Texts.t("lock", Texts.lang) : item.meta
    Accessible.checkable: true
    Accessible.checked: item.on
    Accessible.onPressAction: item.activate()
    Accessible.onToggleAction: item.actions.toggleLock(item.key)
    function accessibleShowMenu() {
        const p = item.mapToItem(null, item.width / 2, item.height / 2)
        item.actions.openContextMenu(item.key, p.x, p.y)
    }
    Keys.onSpacePressed: item.activate()
    Keys.onReturnPressed: item.activate()
    Keys.onEnterPressed: item.activate()
    // Up/Down (and Home/End, Page Up/Down) among the column's items; the Menu key and
    // Shift+F10 open the item's context menu.
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Menu
                || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            const p = item.mapToItem(null, item.width / 2, item.height / 2)
            item.actions.openContextMenu(item.key, p.x, p.y)
            event.accepted = true
        } else {
            event.accepted = KeyboardFocus.moveFocus(item, item.parent, event.key, event.modifiers,
                                                     0, "action-")
        }
    }
    onActiveFocusChanged: if (item.activeFocus) item.revealed()
    signal revealed()

    Shake { id: shake; shift: shift; reducedMotion: Store.reducedMotion }
    Connections {
        target: Store
        function onRefused(kind: string, id: string) {
            if (kind === item.kind && id === item.key)
                shake.run()
        }
    }

    Rectangle {
        id: face
        anchors.fill: parent
        radius: item.grid ? Theme.radiusMedium : Theme.radiusSmall
        color: item.locked ? Theme.surfaceLocked
               : item.on ? (item.hovered ? Theme.accentSoft2 : Theme.accentSoft)
               : item.hovered ? Theme.surface2 : Theme.surface
        border.width: shake.active ? 2 : 1
        border.color: shake.active ? Theme.danger
                      : item.on ? Theme.accentEdge : Theme.hair
        Behavior on color {
            enabled: !Store.reducedMotion
            ColorAnimation { duration: 140 }
        }
    }

    // Icon tile
    Rectangle {
        id: tile
        anchors.left: parent.left
        anchors.leftMargin: item.grid ? 12 : 8
        anchors.verticalCenter: parent.verticalCenter
        width: item.grid ? 40 : 28
        height: width
        radius: item.grid ? 12 : 8
        color: item.on ? Theme.accent : Theme.surface2
        opacity: item.locked ? 0.55 : 1
        Icon {
            anchors.centerIn: parent
            name: item.icon
            size: item.grid ? 20 : 16
            color: item.on ? Theme.onAccent : Theme.text
        }
    }

    Column {
        anchors.left: tile.right
        anchors.leftMargin: item.grid ? 12 : 10
        anchors.right: mark.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3

        MarqueeText {
            width: parent.width
            text: item.name
            elided: true
            running: item.hovered
            reducedMotion: Store.reducedMotion
            color: item.locked ? Theme.textDim : Theme.text
            font.family: Theme.bodyFont
            font.pixelSize: item.grid ? 14 : 13
            font.weight: Font.DemiBold
        }
        Text {
            visible: item.grid
            width: parent.width
            text: item.meta
            color: Theme.textDim
            font.family: Theme.bodyFont
            font.pixelSize: 12
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
    }

    // State mark at the right: the card's mark, or the row's mark / lock button.
    Item {
        id: mark
        readonly property string shape: item.grid ? item.cardMark : item.rowMark
        anchors.right: parent.right
        anchors.rightMargin: item.grid ? 14 : 8
        anchors.verticalCenter: parent.verticalCenter
        width: shape === "lockButton" ? 28 : (item.grid ? 26 : 22)
        height: width

        Rectangle {
            anchors.fill: parent
            visible: mark.shape !== "lockButton"
            radius: width / 2
            color: mark.shape === "check" || mark.shape === "stop" ? Theme.accent
                   : mark.shape === "play" ? Theme.surface2 : "transparent"
            border.width: mark.shape === "circle" ? 1.5 : 0
            border.color: Theme.hairStrong
            Icon {
                anchors.centerIn: parent
                visible: mark.shape !== "circle"
                name: mark.shape === "lock" ? "locked" : mark.shape
                size: mark.shape === "lock" ? 16 : (item.grid ? 14 : 12)
                sw: mark.shape === "check" ? 2.2 : 1.9
                color: mark.shape === "check" || mark.shape === "stop" ? Theme.onAccent
                       : mark.shape === "lock" ? Theme.textDim : Theme.text
            }
        }
    }

    FocusRing {
        radius: face.radius + gap
        gap: 2
    }

    ActionDragArea {
        id: pointer
        anchors.fill: parent
        layout: item.layout
        itemIndex: item.index
        focusTarget: item.focusTarget
        onActivated: item.activate()
        onContextRequested: (p) => item.actions.openContextMenu(item.key, p.x, p.y)
        onDropped: (from, to) => {
            const target = item.layout.keyAt(to)
            if (target.length > 0)
                item.actions.reorder(item.key, target)
        }
    }

    // The list row's lock button: flips the lock without starting the item.
    UiIconButton {
        visible: mark.shape === "lockButton"
        anchors.fill: mark
        flat: true
        radius: Theme.radiusSmall
        icon: item.rowLockIcon
        iconSize: 15
        tooltip: item.rowLockTipKey.length > 0 ? Texts.t(item.rowLockTipKey, Texts.lang) : ""
        // Every row has one: the name says whose lock it is.
        accessibleName: item.rowLockTipKey.length > 0
                        ? Texts.withName(item.rowLockTipKey, item.name, Texts.lang) : ""
        tooltipSide: "above"
        onClicked: item.actions.toggleLock(item.key)
    }
}
