pragma ComponentBehavior: Bound
import QtQuick
import Kumopad

// A wrapping row of category tabs: `tabs` is a list of {id, name}; the tab whose id is
// `current` is marked; clicking one emits `picked(id)`.
Flow {
    id: tabsRow

    property var tabs: []
    property string current

    signal picked(string id)

    spacing: 6

    Repeater {
        model: tabsRow.tabs
        delegate: Item {
            id: tab
            required property var modelData
            readonly property bool on: modelData.id === tabsRow.current
            width: label.implicitWidth + 24
            height: 30
            activeFocusOnTab: true

            Accessible.role: Accessible.PageTab
            Accessible.name: modelData.name
            Accessible.checkable: true
            Accessible.checked: on
            Accessible.onPressAction: tabsRow.picked(modelData.id)
            Keys.onSpacePressed: tabsRow.picked(modelData.id)
            Keys.onReturnPressed: tabsRow.picked(modelData.id)

            Rectangle {
                anchors.fill: parent
                radius: height / 2
                color: tab.on ? Theme.invert : tabArea.containsMouse ? Theme.surface2
                                                                      : "transparent"
                border.width: tab.on ? 0 : 1
                border.color: Theme.hair
                FocusRing {
                    target: tab
                    radius: height / 2 + gap
                }
            }
            Text {
                id: label
                anchors.centerIn: parent
                text: tab.modelData.name
                color: tab.on ? Theme.onInvert : Theme.textDim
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
                onClicked: tabsRow.picked(tab.modelData.id)
            }
        }
    }
}
