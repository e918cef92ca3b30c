pragma ComponentBehavior: Bound
import QtQuick
import Kumopad

// The pinned section above the hotkeys: a head with the pin icon, "Pinned" and the number of
// pin cards, then the cards in pin order, wrapping. Without pins it collapses to one line with
// the hint on how to pin. Pinning itself is done through a hotkey's context menu.
Rectangle {
    id: section

    readonly property DeckPinnedModel pins: pinModel
    property PinnedCard hoveredCard: null
    property bool animateSlots: false
    // A drag elsewhere in the panel (a hotkey tile) hides the name tips too.
    property bool otherDrag: false
    readonly property int maxRows: 2
    readonly property real bodyHeight: Math.min(pinModel.contentHeight,
                                                section.maxRows * 48 + (section.maxRows - 1) * 8)

    signal dragStarted(Item card)
    signal dragEnded()

    function cancelDrag() {
        for (let i = 0; i < cards.count; ++i) {
            const c = cards.itemAt(i)
            if (c)
                c.cancelDrag()
        }
    }

    // A focused card that left the pins (unpinned) hands the focus to the card now in its
    // place, else the one before it, else to what follows the section (the deck).
    function refocusAt(index: int) {
        if (cards.count > 0) {
            const next = cards.itemAt(Math.min(index, cards.count - 1))
            if (next) {
                KeyboardFocus.give(next)
                return
            }
        }
        const after = section.parent ? KeyboardFocus.next(section.parent, section, true) : null
        if (after)
            KeyboardFocus.give(after)
    }

    implicitHeight: pinModel.count > 0 ? 14 + 24 + 12 + section.bodyHeight + 16 : 52
    radius: Theme.radiusLarge
    color: Theme.surface
    border.width: 1
    border.color: Theme.hair

    Accessible.role: Accessible.Grouping
    Accessible.name: Texts.t("secPinned", Texts.lang)

    DeckPinnedModel {
        id: pinModel
        layoutWidth: body.width - 8
    }

    Row {
        id: head
        anchors.left: parent.left
        anchors.leftMargin: 18
        anchors.top: parent.top
        anchors.topMargin: 14
        height: 24
        spacing: 8

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "pin"
            size: 16
            color: Theme.text
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: Texts.t("secPinned", Texts.lang)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            color: Theme.text
            font.family: Theme.headingFont
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(20, countText.implicitWidth + 12)
            height: 20
            radius: 10
            color: Theme.surface2
            border.width: 1
            border.color: Theme.hair
            Text {
                id: countText
                anchors.centerIn: parent
                text: pinModel.count
                color: Theme.textDim
                font.family: Theme.numberFont
                font.pixelSize: 11
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: pinModel.count === 0
            leftPadding: 6
            text: Texts.t("pinEmpty", Texts.lang)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            color: Theme.textFaint
            font.family: Theme.bodyFont
            font.pixelSize: 12
            textFormat: Text.PlainText
        }
    }

    Flickable {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: head.bottom
        anchors.topMargin: 8
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        height: section.bodyHeight + 8
        visible: pinModel.count > 0
        contentWidth: width
        contentHeight: pinModel.contentHeight + 8
        boundsBehavior: Flickable.StopAtBounds
        interactive: pinModel.dragId.length === 0 && contentHeight > height
        clip: true

        Item {
            id: content
            x: 4
            y: 4
            width: pinModel.layoutWidth
            height: pinModel.contentHeight

            Repeater {
                id: cards
                model: pinModel
                onItemRemoved: (index, item) => {
                    const focusItem = section.Window.activeFocusItem
                    const hadFocus = item.activeFocus || KeyboardFocus.trapped || !focusItem
                                     || focusItem === section.Window.contentItem
                    // Only a card that is really gone, not one the model moved.
                    if (hadFocus && pinModel.rowOf(item.hotkeyId) < 0)
                        Qt.callLater(section.refocusAt, index)
                }
                delegate: PinnedCard {
                    id: card
                    pins: pinModel
                    host: section
                    animateSlots: section.animateSlots
                    onHoveredChanged: {
                        if (card.hovered)
                            section.hoveredCard = card
                        else if (section.hoveredCard === card)
                            section.hoveredCard = null
                    }
                }
            }
        }
    }

    // The hovered card's name above it, while no drag is under way.
    Rectangle {
        id: tip
        readonly property PinnedCard card: section.hoveredCard
        readonly property string text: tipText.text
        objectName: "pinTip"
        visible: tip.card !== null && pinModel.dragId.length === 0 && !section.otherDrag
        z: 50
        width: tipText.implicitWidth + 16
        height: 26
        radius: 8
        color: Theme.invert
        x: tip.card ? Math.max(0, Math.min(section.width - tip.width,
                               tip.card.mapToItem(section, tip.card.width / 2, 0).x - tip.width / 2)) : 0
        y: tip.card ? tip.card.mapToItem(section, 0, 0).y - tip.height - 6 : 0
        Text {
            id: tipText
            anchors.centerIn: parent
            text: tip.card ? tip.card.name : ""
            color: Theme.onInvert
            font.family: Theme.bodyFont
            font.pixelSize: 12
            textFormat: Text.PlainText
        }
    }
}
