pragma ComponentBehavior: Bound
import QtQuick
import Kumopad

// The tab strip of the hotkey section: "All", one tab per category with its count, and
// "Uncategorized" when some hotkey has none. It scrolls sideways; an arrow shows on a side only
// while more than 4 px of the strip is hidden there. While a tile is dragged, the tabs that take
// a drop are outlined and the one under the pointer pulses.
Item {
    id: strip

    property DeckModel deck
    readonly property bool reducedMotion: Store.reducedMotion
    readonly property bool dragging: strip.deck && strip.deck.dragId.length > 0
    readonly property bool showLeft: strip.deck && strip.deck.tabArrowLeft(view.contentX)
    readonly property bool showRight: strip.deck && strip.deck.tabArrowRight(view.contentX, view.width,
                                                                             view.contentWidth)

    implicitHeight: 32

    // Rectangles of every tab in `target`'s coordinates, cut to the part of the strip that is
    // shown: measured once when a drag starts.
    function targetRects(target: Item): var {
        const out = []
        const shown = view.mapToItem(target, 0, 0, view.width, view.height)
        for (let i = 0; i < tabRepeater.count; ++i) {
            const tab = tabRepeater.itemAt(i)
            if (!tab)
                continue
            const r = tab.mapToItem(target, 0, 0, tab.width, tab.height)
            const left = Math.max(r.x, shown.x)
            const right = Math.min(r.x + r.width, shown.x + shown.width)
            if (right <= left)
                continue
            out.push({ value: tab.value, x: left, y: r.y, width: right - left, height: r.height })
        }
        return out
    }

    // Scrolls the strip so that `tab` shows whole.
    function reveal(tab: Item) {
        if (tab.x < view.contentX)
            view.contentX = Math.max(0, tab.x - 4)
        else if (tab.x + tab.width > view.contentX + view.width)
            view.contentX = Math.min(view.contentWidth - view.width, tab.x + tab.width - view.width + 4)
    }

    function scrollBy(distance: real) {
        const to = Math.max(0, Math.min(view.contentWidth - view.width, view.contentX + distance))
        scroll.stop()
        if (strip.reducedMotion) {
            view.contentX = to
        } else {
            scroll.to = to
            scroll.start()
        }
    }

    // The tab of a value, or null.
    function tabOf(value: string): Item {
        for (let i = 0; i < tabRepeater.count; ++i) {
            const tab = tabRepeater.itemAt(i)
            if (tab !== null && tab.value === value)
                return tab
        }
        return null
    }
    // The tab at a point of the strip's row, or null.
    function tabAt(x: real, y: real): Item {
        const tab = tabRow.childAt(x, y)
        if (tab === null || tab.objectName !== "deckTab")
            return null
        return tab
    }

    // What only some tab needs at a time is the strip's, moved to that tab: the pointer, the
    // focus ring, the pulse of the drop target under a dragged tile; a tab's shake is made at
    // its first refusal.
    property Item focusTab: null
    // Found again when the pointer moves and when the tabs move (or are made anew) under it.
    property Item hoveredTab: null
    function findHovered() {
        strip.hoveredTab = tabMouse.containsMouse ? strip.tabAt(tabMouse.mouseX, tabMouse.mouseY)
                                                  : null
    }
    readonly property Item overTab: strip.dragging && strip.deck.dragTarget.length > 0
                                    ? strip.tabOf(strip.deck.dragTarget) : null
    readonly property Component shakeMaker: Component { Shake {} }
    Connections {
        target: strip.deck
        function onTabShake(value: string) {
            const tab = strip.tabOf(value)
            if (tab)
                tab.runShake()
        }
    }

    Flickable {
        id: view
        anchors.fill: parent
        contentWidth: tabRow.width
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        interactive: !strip.dragging
        clip: true

        NumberAnimation {
            id: scroll
            target: view
            property: "contentX"
            duration: 240
            easing.type: Easing.OutCubic
        }

        // A mouse wheel scrolls the strip sideways.
        WheelHandler {
            acceptedDevices: PointerDevice.Mouse
            onWheel: (event) => {
                const delta = event.angleDelta.y !== 0 ? -event.angleDelta.y : -event.angleDelta.x
                view.contentX = Math.max(0, Math.min(view.contentWidth - view.width,
                                                     view.contentX + delta / 2))
            }
        }

        // Clicks and hover of every tab.
        MouseArea {
            id: tabMouse
            anchors.fill: tabRow
            hoverEnabled: true
            cursorShape: strip.hoveredTab ? Qt.PointingHandCursor : Qt.ArrowCursor
            onContainsMouseChanged: strip.findHovered()
            onPositionChanged: strip.findHovered()
            onClicked: (mouse) => {
                const tab = strip.tabAt(mouse.x, mouse.y)
                if (tab)
                    Store.setActiveTab(tab.value)
            }
        }

        Row {
            id: tabRow
            height: view.height
            spacing: 6
            onPositioningComplete: strip.findHovered()

            Repeater {
                id: tabRepeater
                model: strip.deck ? strip.deck.tabs : []

                delegate: Rectangle {
                    id: tab

                    required property var modelData
                    readonly property string value: tab.modelData.value
                    readonly property bool on: strip.deck.activeTab === tab.value
                    readonly property bool target: strip.dragging && tab.value !== "all"
                                                   && strip.deck.activeTab !== "all"
                    readonly property bool over: strip.deck.dragTarget === tab.value
                    readonly property string label: tab.modelData.labelKey.length > 0
                                                    ? Texts.t(tab.modelData.labelKey, Texts.lang)
                                                    : tab.modelData.name
                    readonly property bool counted: tab.modelData.count >= 0
                    property Shake shake: null

                    function runShake() {
                        if (!tab.shake) {
                            tab.shake = strip.shakeMaker.createObject(tab)
                            tab.transform = [tab.shake.shift]
                        }
                        tab.shake.reducedMotion = strip.reducedMotion
                        tab.shake.run()
                    }

                    objectName: "deckTab"
                    height: 30
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    width: labelText.implicitWidth
                           + (tab.counted ? 6 + countText.implicitWidth : 0) + 24
                    radius: 15
                    color: tab.on ? Theme.invert
                         : tab.over ? Theme.accentSoft2
                         : strip.hoveredTab === tab ? Theme.surface2 : "transparent"
                    border.width: 1
                    border.color: tab.shake !== null && tab.shake.active && strip.reducedMotion
                                  ? Theme.danger
                                : tab.over || tab.target ? Theme.accentEdge
                                : tab.on ? Theme.invert : Theme.hair

                    Accessible.role: Accessible.PageTab
                    Accessible.name: tab.counted ? tab.label + " " + tab.modelData.count
                                                 : tab.label
                    Accessible.selectable: true
                    Accessible.selected: tab.on
                    Accessible.onPressAction: Store.setActiveTab(tab.value)

                    // The strip is one stop of the Tab chain, at the active tab; the arrows and
                    // Home/End move to another tab and show it.
                    activeFocusOnTab: tab.on
                    onActiveFocusChanged: {
                        if (!tab.activeFocus)
                            return
                        strip.focusTab = tab
                        strip.reveal(tab)
                        if (!tab.on)
                            Store.setActiveTab(tab.value)
                    }
                    Keys.onPressed: (event) => {
                        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return
                                || event.key === Qt.Key_Enter) {
                            Store.setActiveTab(tab.value)
                            event.accepted = true
                        } else if (event.key === Qt.Key_Left || event.key === Qt.Key_Right
                                   || event.key === Qt.Key_Home || event.key === Qt.Key_End) {
                            event.accepted = KeyboardFocus.moveFocus(tab, tabRow, event.key,
                                                                     event.modifiers)
                        }
                    }

                    // Above the pulse of a drop target.
                    Text {
                        id: labelText
                        x: 12
                        z: 1
                        anchors.verticalCenter: parent.verticalCenter
                        text: tab.label
                        color: tab.on ? Theme.onInvert : Theme.text
                        font.family: Theme.bodyFont
                        font.pixelSize: 13
                        font.weight: tab.on ? Font.DemiBold : Font.Medium
                        textFormat: Text.PlainText
                    }
                    Text {
                        id: countText
                        x: labelText.x + labelText.implicitWidth + 6
                        z: 1
                        anchors.verticalCenter: parent.verticalCenter
                        visible: tab.counted
                        text: tab.modelData.count
                        color: tab.on ? Theme.onInvert : Theme.textFaint
                        opacity: tab.on ? 0.7 : 1
                        font.family: Theme.numberFont
                        font.pixelSize: 11
                    }
                }
            }
        }
    }

    FocusRing {
        parent: strip.focusTab ? strip.focusTab : strip
        target: strip.focusTab
        gap: 2
        radius: 15 + gap
    }

    // The pulsing highlight of the drop target under the pointer, below the tab's text.
    Rectangle {
        parent: strip.overTab ? strip.overTab : strip
        anchors.fill: parent
        radius: 15
        color: Theme.accentSoft2
        visible: strip.overTab !== null && !strip.overTab.on
        SequentialAnimation on opacity {
            running: strip.overTab !== null && !strip.reducedMotion
            loops: Animation.Infinite
            NumberAnimation { from: 1; to: 0.35; duration: 420; easing.type: Easing.InOutSine }
            NumberAnimation { from: 0.35; to: 1; duration: 420; easing.type: Easing.InOutSine }
        }
    }

    // Arrows over the strip's ends, on a fade of the card colour; they take no keyboard focus.
    Repeater {
        model: [{ left: true }, { left: false }]
        delegate: Item {
            id: arrow
            required property var modelData
            readonly property bool atLeft: arrow.modelData.left
            visible: arrow.atLeft ? strip.showLeft : strip.showRight
            anchors.left: arrow.atLeft ? strip.left : undefined
            anchors.right: arrow.atLeft ? undefined : strip.right
            width: 44
            height: strip.height

            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop {
                        position: 0
                        color: arrow.atLeft ? Theme.surface : Qt.rgba(Theme.surface.r, Theme.surface.g, Theme.surface.b, 0)
                    }
                    GradientStop {
                        position: 0.6
                        color: Theme.surface
                    }
                    GradientStop {
                        position: 1
                        color: arrow.atLeft ? Qt.rgba(Theme.surface.r, Theme.surface.g, Theme.surface.b, 0) : Theme.surface
                    }
                }
            }
            UiIconButton {
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: arrow.atLeft ? parent.left : undefined
                anchors.right: arrow.atLeft ? undefined : parent.right
                width: 28
                height: 28
                icon: arrow.atLeft ? "chevl" : "chevr"
                small: true
                fill: Theme.surface
                hoverFill: Theme.surface2
                Accessible.ignored: true
                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.hair
                }
                onClicked: strip.scrollBy((arrow.atLeft ? -1 : 1) * strip.deck.tabScrollStep(view.width))
            }
        }
    }
}
