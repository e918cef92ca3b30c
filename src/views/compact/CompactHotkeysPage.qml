pragma ComponentBehavior: Bound
import QtQuick
import Kumopad

// The compact panel's hotkeys page: the pinned strip (only with pinned hotkeys), the tab row
// (only with hotkeys) between its two scroll arrows, and the grid of mini buttons of the active
// tab. The full window's search does not apply here.
Item {
    id: page

    required property CompactModel model

    Flickable {
        id: scroller
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: content.height + 4
        interactive: !pinLayout.dragging && !gridLayout.dragging
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: content
            width: scroller.width
            spacing: 10
            focus: true
            Keys.onEscapePressed: {
                pinLayout.cancel()
                gridLayout.cancel()
            }

            // Pinned strip
            Column {
                width: parent.width
                visible: page.model.pinned.count > 0
                spacing: 6
                Row {
                    spacing: 6
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "pin"
                        size: 13
                        color: Theme.textDim
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Texts.t("secPinned", Texts.lang)
                        color: Theme.textDim
                        font.family: Theme.bodyFont
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.model.pinned.count
                        color: Theme.textFaint
                        font.family: Theme.numberFont
                        font.pixelSize: 11
                    }
                }
                Item {
                    width: parent.width
                    height: pinLayout.contentHeight
                    ActionDragLayout {
                        id: pinLayout
                        chooser: page.model.actions
                        model: page.model.pinned
                        count: page.model.pinned.count
                        columns: Math.max(1, Math.floor((content.width + 6) / 50))
                        cellWidth: 44
                        cellHeight: 44
                        spacingX: 6
                        spacingY: 6
                        vertical: false
                    }
                    Repeater {
                        model: page.model.pinned
                        delegate: CompactHotkeyButton {
                            compact: page.model
                            layout: pinLayout
                            pin: true
                            focusTarget: content
                            onReorder: (moved, target) => page.model.reorderPinned(moved, target)
                        }
                    }
                }
            }

            // Tab row between its arrows
            Item {
                width: parent.width
                height: 30
                visible: page.model.hasHotkeys

                UiIconButton {
                    id: left
                    anchors.left: parent.left
                    width: 24
                    height: 30
                    radius: 8
                    flat: true
                    icon: "chevl"
                    iconSize: 14
                    activeFocusOnTab: false
                    // Only scrolls the row; every tab is reachable by itself.
                    Accessible.ignored: true
                    onClicked: tabs.scrollBy(-130)
                }
                UiIconButton {
                    id: right
                    anchors.right: parent.right
                    width: 24
                    height: 30
                    radius: 8
                    flat: true
                    icon: "chevr"
                    iconSize: 14
                    activeFocusOnTab: false
                    Accessible.ignored: true
                    onClicked: tabs.scrollBy(130)
                }
                Flickable {
                    id: tabs
                    anchors.left: left.right
                    anchors.right: right.left
                    anchors.leftMargin: 2
                    anchors.rightMargin: 2
                    height: parent.height
                    clip: true
                    contentWidth: tabRow.width
                    contentHeight: height
                    flickableDirection: Flickable.HorizontalFlick
                    boundsBehavior: Flickable.StopAtBounds

                    function scrollBy(dx: real) {
                        const to = Math.max(0, Math.min(tabs.contentX + dx,
                                                        tabs.contentWidth - tabs.width))
                        scrollAnimation.to = Math.max(0, to)
                        scrollAnimation.restart()
                    }
                    NumberAnimation {
                        id: scrollAnimation
                        target: tabs
                        property: "contentX"
                        duration: Store.reducedMotion ? 0 : 220
                        easing.type: Easing.OutCubic
                    }

                    Row {
                        id: tabRow
                        height: parent.height
                        spacing: 4
                        Repeater {
                            model: page.model.tabs
                            delegate: Rectangle {
                                id: tab
                                required property var modelData
                                height: 28
                                anchors.verticalCenter: parent.verticalCenter
                                width: tabText.implicitWidth + 22
                                radius: 14
                                color: tab.modelData.on ? Theme.invert
                                       : tabArea.containsMouse ? Theme.surface2 : "transparent"
                                Accessible.role: Accessible.PageTab
                                Accessible.name: tab.modelData.label
                                Accessible.checkable: true
                                Accessible.checked: tab.modelData.on
                                Accessible.onPressAction: Store.setActiveTab(tab.modelData.value)
                                objectName: "compactTab"
                                activeFocusOnTab: tab.modelData.on
                                onActiveFocusChanged: {
                                    if (tab.activeFocus && !tab.modelData.on)
                                        Store.setActiveTab(tab.modelData.value)
                                }
                                Keys.onPressed: (event) => {
                                    event.accepted = KeyboardFocus.moveFocus(tab, tabRow, event.key,
                                                                             event.modifiers)
                                }
                                FocusRing {
                                    radius: tab.radius
                                    gap: 0
                                }
                                Text {
                                    id: tabText
                                    anchors.centerIn: parent
                                    text: tab.modelData.label
                                    color: tab.modelData.on ? Theme.onInvert : Theme.textDim
                                    font.family: Theme.bodyFont
                                    font.pixelSize: 12
                                    font.weight: Font.DemiBold
                                    textFormat: Text.PlainText
                                }
                                MouseArea {
                                    id: tabArea
                                    anchors.fill: parent
                                    hoverEnabled: true
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: Store.setActiveTab(tab.modelData.value)
                                }
                            }
                        }
                    }
                }
            }

            // Grid of mini buttons
            Item {
                width: parent.width
                height: gridLayout.contentHeight
                ActionDragLayout {
                    id: gridLayout
                    readonly property int cols: page.model.gridColumns(content.width)
                    chooser: page.model.actions
                    model: page.model.grid
                    count: page.model.grid.count
                    columns: cols
                    cellWidth: Math.floor((content.width - (cols - 1) * 8) / cols)
                    cellHeight: cellWidth
                    spacingX: 8
                    spacingY: 8
                    vertical: false
                }
                Repeater {
                    model: page.model.grid
                    delegate: CompactHotkeyButton {
                        compact: page.model
                        layout: gridLayout
                        focusTarget: content
                        onReorder: (moved, target) => page.model.reorderHotkeys(moved, target)
                    }
                }
            }
        }
    }
}
