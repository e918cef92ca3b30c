pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Kumopad

// A drop-down choice. `options` is a list of {value, label}; an entry {header: true, label}
// starts a group and cannot be picked. Shows the label of `value`, or `placeholder` when no
// entry has that value. Picking an entry emits `picked(value)`; the owner stores it.
Item {
    id: select

    property var options: []
    property string value
    property string placeholder: "—"
    property string accessibleName
    readonly property int currentIndex: indexOf(value)
    readonly property string currentLabel: currentIndex >= 0 ? options[currentIndex].label
                                                             : placeholder

    signal picked(string value)

    function indexOf(v) {
        for (let i = 0; i < options.length; ++i)
            if (!options[i].header && options[i].value === v)
                return i
        return -1
    }
    function step(delta) {
        let i = currentIndex
        for (let n = 0; n < options.length; ++n) {
            i += delta
            if (i < 0 || i >= options.length)
                return
            if (!options[i].header) {
                select.picked(options[i].value)
                return
            }
        }
    }

    implicitWidth: 140
    implicitHeight: 38
    activeFocusOnTab: true
    opacity: enabled ? 1 : 0.5

    Accessible.role: Accessible.ComboBox
    Accessible.name: select.accessibleName
    Accessible.description: select.currentLabel
    Accessible.onPressAction: popup.open()
    Keys.onSpacePressed: popup.open()
    Keys.onReturnPressed: popup.open()
    Keys.onUpPressed: step(-1)
    Keys.onDownPressed: step(1)

    Rectangle {
        anchors.fill: parent
        radius: Theme.radiusSmall
        color: area.containsMouse || popup.visible ? Theme.surface : Theme.surface2
        border.width: popup.visible ? 2 : 1
        border.color: popup.visible ? Theme.accentEdge : Theme.hair
        FocusRing {
            target: select
            radius: Theme.radiusSmall + gap
        }
    }
    Text {
        id: shownLabel
        anchors.left: parent.left
        anchors.right: chevron.left
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 10
        anchors.rightMargin: 4
        text: select.currentLabel
        color: select.currentIndex >= 0 ? Theme.text : Theme.textFaint
        font.family: Theme.bodyFont
        font.pixelSize: 13
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
    Icon {
        id: chevron
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        name: "chevd"
        size: 14
        color: Theme.textDim
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: popup.visible ? popup.close() : popup.open()
    }
    // A label cut short shows in full while the pointer is over it.
    UiTooltip {
        text: select.currentLabel
        side: "above"
        shown: area.containsMouse && shownLabel.truncated && !popup.visible
    }

    T.Popup {
        id: popup
        y: select.height + 4
        width: Math.max(select.width, 180)
        height: Math.min(list.contentHeight + 12, 300)
        padding: 6
        margins: 8
        focus: true
        onOpened: list.positionViewAtIndex(Math.max(0, select.currentIndex), ListView.Contain)

        background: Rectangle {
            radius: Theme.radiusMedium
            color: Theme.surface
            border.width: 1
            border.color: Theme.hairStrong
            UiShadow {
                anchors.fill: parent
                anchors.margins: -inset
                z: -1
                inset: 40
                radius: Theme.radiusMedium
                layers: Theme.floatingShadow
            }
        }
        contentItem: ListView {
            id: list
            clip: true
            model: select.options
            boundsBehavior: Flickable.StopAtBounds
            delegate: Item {
                id: entry
                required property var modelData
                required property int index
                readonly property bool header: !!modelData.header
                readonly property bool current: index === select.currentIndex
                width: list.width
                height: header ? 28 : 34

                Accessible.role: header ? Accessible.StaticText : Accessible.ListItem
                Accessible.name: modelData.label
                Accessible.selectable: !header
                Accessible.selected: current
                Accessible.onPressAction: if (!header) entry.choose()

                function choose() {
                    select.picked(entry.modelData.value)
                    popup.close()
                }

                Rectangle {
                    anchors.fill: parent
                    visible: !entry.header && (entryArea.containsMouse || entry.current)
                    radius: 8
                    color: entry.current ? Theme.accentSoft : Theme.surface2
                }
                Text {
                    anchors.left: parent.left
                    anchors.right: tick.left
                    anchors.leftMargin: entry.header ? 8 : 10
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.verticalCenterOffset: entry.header ? 2 : 0
                    text: entry.modelData.label
                    color: entry.header ? Theme.textFaint
                           : Theme.text
                    font.family: Theme.bodyFont
                    font.pixelSize: entry.header ? 11 : 13
                    font.weight: entry.header || entry.current ? Font.DemiBold : Font.Normal
                    font.capitalization: entry.header ? Font.AllUppercase : Font.MixedCase
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }
                Icon {
                    id: tick
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    visible: entry.current
                    name: "check"
                    size: 14
                    color: Theme.accentText
                }
                MouseArea {
                    id: entryArea
                    anchors.fill: parent
                    enabled: !entry.header
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: entry.choose()
                }
            }
        }
    }
}
