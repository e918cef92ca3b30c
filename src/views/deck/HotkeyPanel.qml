pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kumopad

// The middle column of the full window: the pinned section above the hotkey section. The hotkey
// section has a head (bolt, "Hotkeys", the number of all hotkeys, the grid/list switch), the tab
// strip, and the deck as tiles or rows, grouped by category on the "all" tab. What shows where
// is decided by DeckModel; this file draws it and forwards the pointer.
Item {
    id: panel

    readonly property DeckModel deck: deckModel
    readonly property bool reducedMotion: Store.reducedMotion
    // Slot changes animate only around a drag (the room made for the dragged tile and the
    // settling after the drop), not while the window is resized.
    property bool animateSlots: false
    property point dragPointer: Qt.point(0, 0)
    property HotkeyItem dragItem: null

    function dragStarted(item: Item) {
        settle.stop()
        panel.dragItem = item
        panel.animateSlots = true
        // Escape cancels the drag.
        dragKeys.forceActiveFocus()
    }
    function dragMoved(pointerAt: point) { panel.dragPointer = pointerAt }
    function dragEnded() {
        panel.dragItem = null
        settle.restart()
    }
    function cancelDrag() {
        if (panel.dragItem)
            panel.dragItem.cancelDrag()
    }

    // The tile that takes the deck's place in the Tab chain: the one focused last while it is
    // on the deck, else the first.
    property string tabStopId: ""
    property bool tabStopShown: false
    readonly property real pageHeight: body.height
    function isTabStop(id: string, index: int): bool {
        return panel.tabStopShown ? id === panel.tabStopId : index === 0
    }
    function checkTabStop() {
        panel.tabStopShown = panel.tabStopId.length > 0 && deckModel.rowOf(panel.tabStopId) >= 0
    }
    function tileFocused(item: Item) {
        panel.focusTile = item
        panel.tabStopId = item.hotkeyId
        panel.checkTabStop()
        panel.reveal(item)
    }
    // Scrolls the deck so that `item` is in sight.
    function reveal(item: Item) {
        const top = item.y + content.y - 4
        const bottom = item.y + item.height + content.y + 4
        if (top < body.contentY)
            body.contentY = Math.max(0, top)
        else if (bottom > body.contentY + body.height)
            body.contentY = Math.max(0, Math.min(body.contentHeight - body.height,
                                                 bottom - body.height))
    }
    // A focused tile that left the deck hands the focus to the tile now in its place.
    function refocusAt(index: int, hadFocus: bool) {
        panel.checkTabStop()
        if (deckRepeater.count === 0)
            return
        const next = deckRepeater.itemAt(Math.min(index, deckRepeater.count - 1))
        if (!next)
            return
        panel.tabStopId = next.hotkeyId
        panel.checkTabStop()
        if (hadFocus)
            KeyboardFocus.give(next)
    }
    // The item of a hotkey on the deck, or null.
    function itemOf(id: string): Item {
        const row = deckModel.rowOf(id)
        return row >= 0 ? deckRepeater.itemAt(row) : null
    }
    Connections {
        target: deckModel
        function onCountChanged() { panel.checkTabStop() }
        function onLayoutChanged() { panel.checkTabStop() }
        function onShake(id: string) {
            const item = panel.itemOf(id)
            if (item)
                item.runShake()
        }
        function onFlashConditions(id: string) {
            const item = panel.itemOf(id)
            if (item)
                item.runFlash()
        }
    }

    // What the deck's items make when they need it (HotkeyItem): the face of a tile or row
    // while in sight, the shake at a first refusal, the end of a flash.
    readonly property Component tileMaker: Component { HotkeyTile {} }
    readonly property Component rowMaker: Component { HotkeyRow {} }
    readonly property Component shakeMaker: Component { Shake {} }
    readonly property Component flashEndMaker: Component {
        Timer {
            required property Item hk
            interval: 650
            onTriggered: hk.flashing = false
        }
    }
    // The tile focused last; the deck's one focus ring shows on it while it has the focus.
    property HotkeyItem focusTile: null

    Timer {
        id: settle
        interval: 260
        onTriggered: panel.animateSlots = false
    }

    // A window resize or the window going out of sight cancels a drag.
    Connections {
        target: panel.Window.window
        function onWidthChanged() { panel.cancelDrag() }
        function onHeightChanged() { panel.cancelDrag() }
        function onVisibilityChanged(visibility: int) {
            if (visibility === Window.Hidden || visibility === Window.Minimized)
                panel.cancelDrag()
        }
    }
    Item {
        id: dragKeys
        Keys.onEscapePressed: {
            panel.cancelDrag()
            pinned.cancelDrag()
        }
    }

    DeckModel {
        id: deckModel
        layoutWidth: body.width - 8
        // Only tiles near the part in sight are drawn: a deck of a thousand stays light.
        viewTop: body.contentY - content.y
        viewHeight: body.height
    }

    PinnedSection {
        id: pinned
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: implicitHeight
        animateSlots: panel.animateSlots
        otherDrag: deckModel.dragId.length > 0
        onDragStarted: (card) => {
            settle.stop()
            panel.animateSlots = true
            dragKeys.forceActiveFocus()
        }
        onDragEnded: settle.restart()
    }

    Rectangle {
        id: hotkeySection
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: pinned.bottom
        anchors.topMargin: 16
        anchors.bottom: parent.bottom
        radius: Theme.radiusLarge
        color: Theme.surface
        border.width: 1
        border.color: Theme.hair

        Accessible.role: Accessible.Grouping
        Accessible.name: Texts.t("secHotkeys", Texts.lang)

        Row {
            id: head
            anchors.left: parent.left
            anchors.leftMargin: 18
            anchors.top: parent.top
            anchors.topMargin: 14
            height: 28
            spacing: 8

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "bolt"
                size: 16
                color: Theme.text
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.t("secHotkeys", Texts.lang)
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: Theme.text
                font.family: Theme.headingFont
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(20, totalText.implicitWidth + 12)
                height: 20
                radius: 10
                color: Theme.surface2
                border.width: 1
                border.color: Theme.hair
                Text {
                    id: totalText
                    anchors.centerIn: parent
                    text: deckModel.totalCount
                    color: Theme.textDim
                    font.family: Theme.numberFont
                    font.pixelSize: 11
                }
            }
        }

        // Grid or list: the current one shown as on.
        Rectangle {
            id: viewSwitch
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: head.verticalCenter
            width: 2 * 32 + 3 * 2
            height: 28
            radius: 14
            color: Theme.surface2
            border.width: 1
            border.color: Theme.hair

            Row {
                anchors.centerIn: parent
                spacing: 2
                Repeater {
                    model: [{ value: "grid", icon: "card", nameKey: "viewGrid" },
                            { value: "list", icon: "list", nameKey: "viewList" }]
                    delegate: UiIconButton {
                        id: option
                        required property var modelData
                        readonly property bool current: deckModel.view === option.modelData.value
                        width: 32
                        height: 24
                        icon: option.modelData.icon
                        small: true
                        fill: option.current ? Theme.invert : "transparent"
                        hoverFill: option.current ? Theme.invert : Theme.hair
                        iconColor: option.current ? Theme.onInvert : Theme.textDim
                        hoverColor: option.current ? Theme.onInvert : Theme.text
                        accessibleName: Texts.t(option.modelData.nameKey, Texts.lang)
                        focusable: true
                        Accessible.description: Texts.t("secHotkeys", Texts.lang)
                        Accessible.checkable: true
                        Accessible.checked: option.current
                        onClicked: Store.settings.setHotkeyView(option.modelData.value)
                    }
                }
            }
        }

        DeckTabs {
            id: tabs
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: head.bottom
            anchors.topMargin: 12
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            height: visible ? implicitHeight : 0
            visible: deckModel.tabs.length > 0
            deck: deckModel
        }

        Flickable {
            id: body
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: tabs.bottom
            anchors.bottom: parent.bottom
            anchors.topMargin: 10
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.bottomMargin: 10
            contentWidth: width
            contentHeight: deckModel.contentHeight + 8
            boundsBehavior: Flickable.StopAtBounds
            interactive: deckModel.dragId.length === 0
            clip: true

            ScrollBar.vertical: ScrollBar {
                policy: body.contentHeight > body.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
            }

            Item {
                id: content
                x: 4
                y: 4
                width: deckModel.layoutWidth
                height: deckModel.contentHeight

                Repeater {
                    model: deckModel.heads
                    delegate: DeckGroupHead {
                        required property var modelData
                        x: modelData.x
                        y: modelData.y
                        width: modelData.width
                        height: modelData.height
                        title: modelData.title
                        uncategorized: modelData.uncategorized
                        dotColor: modelData.color
                    }
                }

                // The keyboard focus ring of the deck, one for every tile: it moves into the
                // focused one, so that it shakes and grows with it.
                FocusRing {
                    parent: panel.focusTile ? panel.focusTile : content
                    target: panel.focusTile
                    radius: deckModel.view === "list" ? Theme.radiusSmall + gap
                                                      : Theme.radiusMedium + gap
                }

                Repeater {
                    id: deckRepeater
                    model: deckModel
                    onItemRemoved: (index, item) => {
                        const focusItem = panel.Window.activeFocusItem
                        const hadFocus = item.activeFocus || KeyboardFocus.trapped || !focusItem
                                         || focusItem === panel.Window.contentItem
                        if (item.hotkeyId === panel.tabStopId)
                            Qt.callLater(panel.refocusAt, index, hadFocus)
                    }
                    delegate: HotkeyItem {
                        deck: deckModel
                        host: panel
                        tabStrip: tabs
                        animateSlots: panel.animateSlots
                    }
                }
            }
        }

        // Nothing to show: no deck at all, or nothing on this tab for this search.
        Column {
            anchors.centerIn: body
            spacing: 10
            visible: deckModel.emptyKey.length > 0
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "bolt"
                size: 28
                color: Theme.textFaint
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, body.width - 32)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: deckModel.emptyKey.length > 0 ? Texts.t(deckModel.emptyKey, Texts.lang) : ""
                color: Theme.textDim
                font.family: Theme.bodyFont
                font.pixelSize: 13
            }
        }
    }

    // While a tile is over a category tab, its name follows the pointer.
    Rectangle {
        id: dragLabel
        visible: deckModel.dragTarget.length > 0 && panel.dragItem !== null
        z: 200
        x: panel.dragPointer.x + 12
        y: panel.dragPointer.y + 12
        width: dragText.implicitWidth + 20
        height: 28
        radius: 14
        color: Theme.invert
        Text {
            id: dragText
            anchors.centerIn: parent
            text: panel.dragItem ? panel.dragItem.name : ""
            color: Theme.onInvert
            font.family: Theme.bodyFont
            font.pixelSize: 12
            font.weight: Font.DemiBold
            textFormat: Text.PlainText
        }
    }
}
