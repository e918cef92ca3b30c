pragma ComponentBehavior: Bound
import QtQuick
import Kumopad

// The compact panel's actions page: combos and counted schedules in the actions column's order,
// as one-line rows; a drag reorders them.
Item {
    id: page

    required property CompactModel model

    Text {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 40
        anchors.margins: 12
        visible: page.model.actions.total === 0
        text: Texts.t("comboEmpty", Texts.lang)
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        color: Theme.textFaint
        font.family: Theme.bodyFont
        font.pixelSize: 13
        lineHeight: 1.3
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: dragLayout.contentHeight + 4
        interactive: !dragLayout.dragging
        boundsBehavior: Flickable.StopAtBounds

        Item {
            id: list
            width: scroller.width
            height: dragLayout.contentHeight
            focus: true
            Keys.onEscapePressed: dragLayout.cancel()

            ActionDragLayout {
                id: dragLayout
                chooser: page.model.actions
                model: page.model.actions
                count: page.model.actions.count
                cellWidth: list.width
                cellHeight: 40
                spacingY: 4
            }
            Repeater {
                model: page.model.actions
                delegate: CompactActionRow {
                    compact: page.model
                    layout: dragLayout
                    focusTarget: list
                }
            }
        }
    }
}
