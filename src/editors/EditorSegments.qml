pragma ComponentBehavior: Bound
import QtQuick
import Kumopad

// A switch of two or three parts: `options` is a list of {value, label}; the part whose value
// is `value` is marked. Choosing a part emits `chosen(value)`, also for the marked part (the
// combo editor's Snapshot captures afresh when chosen again).
Rectangle {
    id: segments

    property var options: []
    property string value
    property string accessibleName

    signal chosen(string value)

    implicitWidth: 260
    implicitHeight: 38
    radius: Theme.radiusSmall + 2
    color: Theme.surface2
    border.width: 1
    border.color: Theme.hair
    opacity: enabled ? 1 : 0.5

    Accessible.role: Accessible.Grouping
    Accessible.name: segments.accessibleName

    Row {
        id: row
        anchors.fill: parent
        anchors.margins: 3
        Repeater {
            model: segments.options
            delegate: Item {
                id: part
                required property var modelData
                readonly property bool on: modelData.value === segments.value
                width: row.width / segments.options.length
                height: row.height
                activeFocusOnTab: true

                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData.label
                Accessible.description: segments.accessibleName
                Accessible.checkable: true
                Accessible.checked: on
                Accessible.onPressAction: segments.chosen(modelData.value)
                Keys.onSpacePressed: segments.chosen(modelData.value)
                Keys.onReturnPressed: segments.chosen(modelData.value)

                Rectangle {
                    anchors.fill: parent
                    radius: Theme.radiusSmall - 1
                    color: part.on ? Theme.surface : partArea.containsMouse ? Theme.hair
                                                                            : "transparent"
                    border.width: part.on ? 1 : 0
                    border.color: Theme.hairStrong
                    FocusRing {
                        target: part
                        radius: Theme.radiusSmall - 1
                        gap: 0
                    }
                    Behavior on color {
                        enabled: !Store.reducedMotion
                        ColorAnimation { duration: 120 }
                    }
                }
                Text {
                    anchors.centerIn: parent
                    width: parent.width - 12
                    horizontalAlignment: Text.AlignHCenter
                    text: part.modelData.label
                    color: part.on ? Theme.text : Theme.textDim
                    font.family: Theme.bodyFont
                    font.pixelSize: 13
                    font.weight: part.on ? Font.DemiBold : Font.Medium
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }
                MouseArea {
                    id: partArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: segments.chosen(part.modelData.value)
                }
            }
        }
    }
}
