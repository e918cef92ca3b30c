import QtQuick
import Kumopad

// One hotkey of a member list: check mark, icon, name (full name as tooltip) and key text.
// Clicking emits `toggled()`.
Item {
    id: row

    property string label
    property string fullName
    property string icon
    property bool showIcon: true
    property string keyText
    property bool member: false
    readonly property bool hovered: area.containsMouse

    signal toggled()

    implicitHeight: 40
    activeFocusOnTab: true

    Accessible.role: Accessible.CheckBox
    Accessible.name: row.fullName
    Accessible.description: row.keyText
    Accessible.checkable: true
    Accessible.checked: row.member
    Accessible.onPressAction: row.toggled()
    Accessible.onToggleAction: row.toggled()
    Keys.onSpacePressed: row.toggled()
    Keys.onReturnPressed: row.toggled()

    Rectangle {
        anchors.fill: parent
        radius: Theme.radiusSmall
        color: row.member ? (row.hovered ? Theme.accentSoft2 : Theme.accentSoft)
               : row.hovered ? Theme.surface2 : "transparent"
        border.width: 0
        FocusRing {
            target: row
            radius: Theme.radiusSmall
            gap: 0
        }
    }

    Rectangle {
        id: box
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 18
        height: 18
        radius: 6
        color: row.member ? Theme.accent : "transparent"
        border.width: row.member ? 0 : 1.5
        border.color: Theme.hairStrong
        Icon {
            anchors.centerIn: parent
            visible: row.member
            name: "check"
            size: 13
            sw: 2.2
            color: Theme.onAccent
        }
    }

    Icon {
        id: glyph
        anchors.left: box.right
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        visible: row.showIcon
        width: row.showIcon ? 20 : 0
        name: row.icon
        size: 20
        color: row.member ? Theme.accentText : Theme.textDim
    }

    Text {
        id: nameText
        anchors.left: glyph.right
        anchors.leftMargin: row.showIcon ? 10 : 0
        anchors.right: keyLabel.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        color: Theme.text
        font.family: Theme.bodyFont
        font.pixelSize: 13
        font.weight: row.member ? Font.DemiBold : Font.Normal
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }

    Text {
        id: keyLabel
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, row.width * 0.35)
        horizontalAlignment: Text.AlignRight
        text: row.keyText
        color: Theme.textFaint
        font.family: Theme.numberFont
        font.pixelSize: 11
        elide: Text.ElideLeft
        textFormat: Text.PlainText
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.toggled()
    }

    // The full name, after a short rest over the row so that moving through the list is calm.
    property bool tipReady: false
    onHoveredChanged: tipReady = false
    Timer {
        interval: 500
        running: row.hovered && !row.tipReady
        onTriggered: row.tipReady = true
    }
    UiTooltip {
        text: row.fullName
        side: "above"
        shown: row.hovered && row.tipReady
    }
}
