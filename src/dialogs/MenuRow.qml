import QtQuick
import Kumopad

// One entry of a menu, drawn from a menu model's entry map {id, type, icon, labelKey, label,
// danger, checked}: "item" (icon and label), "check" (a small box ticked when `checked`, with
// the label), "switch" (icon, label and an on/off switch) or "divider" (a thin line).
Item {
    id: row

    required property var entry
    readonly property string type: entry.type
    readonly property bool divider: type === "divider"
    readonly property string text: entry.labelKey ? Texts.t(entry.labelKey, Texts.lang)
                                                  : entry.label
    readonly property bool hovered: area.containsMouse
    readonly property color ink: entry.danger ? Theme.danger : Theme.text

    signal activated(string id)

    width: parent ? parent.width : 220
    implicitHeight: divider ? 13 : 36
    height: implicitHeight
    activeFocusOnTab: !divider

    Accessible.role: divider ? Accessible.Separator
                   : type === "check" ? Accessible.CheckBox
                   : type === "switch" ? Accessible.CheckBox : Accessible.MenuItem
    Accessible.name: row.text
    Accessible.checkable: type === "check" || type === "switch"
    Accessible.checked: !!entry.checked
    Accessible.onPressAction: if (!row.divider) row.activated(row.entry.id)
    Keys.onSpacePressed: if (!row.divider) row.activated(row.entry.id)
    Keys.onReturnPressed: if (!row.divider) row.activated(row.entry.id)
    Keys.onEnterPressed: if (!row.divider) row.activated(row.entry.id)

    FocusRing {
        visible: shown && !row.divider
        radius: Theme.radiusSmall
        gap: 0
    }

    Rectangle {
        visible: row.divider
        anchors.verticalCenter: parent.verticalCenter
        x: 8
        width: parent.width - 16
        height: 1
        color: Theme.hair
    }

    Rectangle {
        id: face
        visible: !row.divider
        anchors.fill: parent
        radius: Theme.radiusSmall
        color: !row.hovered && !row.activeFocus ? "transparent"
               : row.entry.danger ? Theme.mix(Theme.danger, 12, Theme.surface) : Theme.surface2
        Behavior on color {
            enabled: !Store.reducedMotion
            ColorAnimation { duration: 90 }
        }
    }

    // Leading mark: the entry's icon, or the group's check box.
    Item {
        id: lead
        visible: !row.divider
        x: 10
        width: 18
        height: 18
        anchors.verticalCenter: parent.verticalCenter

        Icon {
            anchors.centerIn: parent
            visible: row.type !== "check"
            name: row.entry.icon || ""
            size: 17
            color: row.entry.danger ? Theme.danger : row.hovered ? Theme.text : Theme.textDim
        }
        Rectangle {
            visible: row.type === "check"
            anchors.centerIn: parent
            width: 16
            height: 16
            radius: 5
            color: row.entry.checked ? Theme.accent : "transparent"
            border.width: row.entry.checked ? 0 : 1.5
            border.color: Theme.hairStrong
            Icon {
                anchors.centerIn: parent
                visible: !!row.entry.checked
                name: "check"
                size: 12
                sw: 2.4
                color: Theme.onAccent
            }
        }
    }

    Text {
        visible: !row.divider
        anchors.left: lead.right
        anchors.leftMargin: 10
        anchors.right: toggle.visible ? toggle.left : parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: row.text
        color: row.ink
        font.family: Theme.bodyFont
        font.pixelSize: 13
        font.weight: Font.Medium
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }

    // The on/off switch of a "switch" row.
    Rectangle {
        id: toggle
        visible: row.type === "switch"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 34
        height: 20
        radius: 10
        color: row.entry.checked ? Theme.accent : Theme.mix(Theme.text, 16, Theme.surface)
        Rectangle {
            width: 14
            height: 14
            radius: 7
            y: 3
            x: row.entry.checked ? parent.width - width - 3 : 3
            color: "#ffffff"
            Behavior on x {
                enabled: !Store.reducedMotion
                NumberAnimation { duration: 140; easing.type: Easing.OutCubic }
            }
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        enabled: !row.divider
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.activated(row.entry.id)
    }
}
