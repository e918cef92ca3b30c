pragma ComponentBehavior: Bound
import QtQuick
import Kumopad

// A hotkey in the compact panel: a square mini button of the grid (state dot, padlock, icon and
// first word of the name) or, with `pin`, a 44 px button of the pinned strip (icon only, the
// name in a tooltip). On while enabled, half on while mixed (on in one VTube Studio window and
// off in another: the dot half filled, the pin's edge in the accent), dimmed while locked; a refused click shakes it; a drag
// reorders its strip or grid.
Item {
    id: hk

    required property int index
    required property string key
    required property string name
    required property string shortName
    required property string icon
    required property bool on
    required property bool mixed
    required property bool locked

    required property CompactModel compact
    required property ActionDragLayout layout
    property bool pin: false
    property Item focusTarget: null

    signal reorder(string moved, string target)

    readonly property bool dragged: layout.dragIndex === index
    readonly property bool hovered: pointer.containsMouse && !layout.dragging
    readonly property point at: layout.position(index)

    x: at.x
    y: at.y
    z: dragged ? 10 : 0
    width: layout.cellWidth
    height: layout.cellHeight
    opacity: dragged ? 0.35 : 1
    transform: Translate { id: shift }

    Behavior on x {
        enabled: !hk.dragged && !Store.reducedMotion
        NumberAnimation { duration: 160; easing.type: Easing.OutCubic }
    }
    Behavior on y {
        enabled: !hk.dragged && !Store.reducedMotion
        NumberAnimation { duration: 160; easing.type: Easing.OutCubic }
    }

    Accessible.role: Accessible.Button
    Accessible.name: hk.name
    Accessible.description: [hk.mixed ? Texts.t("hotkeyMixed", Texts.lang) : "",
                             hk.locked ? Texts.t("lock", Texts.lang) : ""]
                            .filter(s => s.length > 0).join(", ")
    Accessible.checkable: true
    Accessible.checked: hk.on && !hk.mixed
    Accessible.checkStateMixed: hk.mixed
    Accessible.onPressAction: hk.compact.clickHotkey(hk.key)
    activeFocusOnTab: true
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            if (!event.isAutoRepeat)
                hk.compact.clickHotkey(hk.key)
            event.accepted = true
        } else {
            event.accepted = KeyboardFocus.moveFocus(hk, hk.parent, event.key, event.modifiers)
        }
    }
    FocusRing {
        radius: (hk.pin ? 12 : Theme.radiusMedium) + gap
        gap: 2
    }

    Shake { id: shake; shift: shift; reducedMotion: Store.reducedMotion }
    Connections {
        target: Store
        function onRefused(kind: string, id: string) {
            if (kind === "hotkey" && id === hk.key)
                shake.run()
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: hk.pin ? 12 : Theme.radiusMedium
        color: hk.locked ? Theme.surfaceLocked
               : hk.on ? (hk.hovered ? Theme.accentSoft2 : Theme.accentSoft)
               : hk.hovered ? Theme.surface2 : Theme.surface
        border.width: shake.active ? 2 : 1
        border.color: shake.active ? Theme.danger : hk.on || hk.mixed ? Theme.accentEdge : Theme.hair
        scale: hk.hovered && !hk.locked ? 1.02 : 1
        Behavior on scale {
            enabled: !Store.reducedMotion
            NumberAnimation { duration: 120 }
        }
    }

    // State dot and padlock (grid only). Mixed: a ring with its left half filled.
    Rectangle {
        id: stateDot
        objectName: "compactStateDot"
        visible: !hk.pin
        x: 8
        y: 8
        width: 6
        height: 6
        radius: 3
        color: hk.on && !hk.mixed ? Theme.accentMark : hk.mixed ? "transparent" : Theme.hairStrong
        border.width: hk.mixed ? 1.2 : 0
        border.color: Theme.accentMark
        Item {
            objectName: "compactMixedHalf"
            visible: hk.mixed
            width: parent.width / 2
            height: parent.height
            clip: true
            Rectangle {
                width: stateDot.width
                height: stateDot.height
                radius: stateDot.radius
                color: Theme.accentMark
            }
        }
    }
    // The pin shows no dot: a mixed pin carries a small half-filled mark in its corner.
    Rectangle {
        id: pinMark
        objectName: "compactPinMixed"
        visible: hk.pin && hk.mixed
        x: hk.width - width - 4
        y: 4
        width: 7
        height: 7
        radius: 3.5
        color: "transparent"
        border.width: 1.2
        border.color: Theme.accentMark
        Item {
            width: parent.width / 2
            height: parent.height
            clip: true
            Rectangle {
                width: pinMark.width
                height: pinMark.height
                radius: pinMark.radius
                color: Theme.accentMark
            }
        }
    }
    Icon {
        visible: !hk.pin && hk.locked
        x: hk.width - width - 6
        y: 5
        name: "locked"
        size: 12
        sw: 1.8
        color: Theme.textDim
    }

    Icon {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: hk.pin ? 0 : -6
        name: hk.icon
        size: hk.pin ? 20 : 22
        color: Theme.text
        opacity: hk.locked ? 0.45 : 1
    }
    Text {
        visible: !hk.pin
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 5
        anchors.bottomMargin: 7
        horizontalAlignment: Text.AlignHCenter
        text: hk.shortName
        color: hk.locked ? Theme.textDim : Theme.text
        font.family: Theme.bodyFont
        font.pixelSize: 11
        font.weight: Font.DemiBold
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }

    ActionDragArea {
        id: pointer
        anchors.fill: parent
        layout: hk.layout
        itemIndex: hk.index
        focusTarget: hk.focusTarget
        onActivated: hk.compact.clickHotkey(hk.key)
        onDropped: (from, to) => {
            const target = hk.layout.keyAt(to)
            if (target.length > 0)
                hk.reorder(hk.key, target)
        }
    }

    UiTooltip {
        text: hk.name
        side: "above"
        shown: hk.pin && hk.hovered && !pointer.pressed
    }
}
