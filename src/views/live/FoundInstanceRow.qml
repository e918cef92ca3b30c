import QtQuick
import Kumopad

// A VTube Studio that announces itself on this computer and is not added yet: a dot (accent
// while its API is on), its window title, "Port N · API on/off" and the button that adds it.
Rectangle {
    id: row

    required property string instanceId
    required property int port
    required property string title
    required property bool apiOn

    readonly property string apiText: Texts.t(row.apiOn ? "apiOn" : "apiOffShort", Texts.lang)
    readonly property string portText: Texts.t("portLabel", Texts.lang) + " " + row.port

    signal add(string id)

    implicitHeight: 48
    radius: Theme.radiusSmall
    color: hover.hovered ? Theme.surface2 : "transparent"

    Accessible.role: Accessible.ListItem
    Accessible.name: row.title + ", " + row.portText + ", " + row.apiText

    HoverHandler {
        id: hover
    }

    Rectangle {
        id: dotMark
        x: 8
        y: 12
        width: 12
        height: 12
        radius: 6
        color: row.apiOn ? Theme.accentSoft2 : "transparent"
        Rectangle {
            anchors.centerIn: parent
            width: 8
            height: 8
            radius: 4
            color: row.apiOn ? Theme.accent : Theme.warn
        }
    }

    Text {
        id: titleText
        anchors.left: dotMark.right
        anchors.leftMargin: 8
        anchors.right: addButton.left
        anchors.rightMargin: 8
        anchors.verticalCenter: dotMark.verticalCenter
        // Announced by another program: shown as it is, never as markup.
        textFormat: Text.PlainText
        text: row.title
        elide: Text.ElideRight
        color: Theme.text
        font.family: Theme.bodyFont
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }

    Text {
        anchors.left: titleText.left
        anchors.right: titleText.right
        anchors.top: titleText.bottom
        anchors.topMargin: 3
        textFormat: Text.PlainText
        text: row.portText + " · " + row.apiText
        elide: Text.ElideRight
        color: row.apiOn ? Theme.textDim : (Theme.dark ? Theme.warn : Theme.warnDeep)
        font.family: Theme.bodyFont
        font.pixelSize: 12
    }

    // One click (or Space, Enter, a screen reader's press) adds it.
    Rectangle {
        id: addButton
        objectName: "addFoundInstance"
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: addRow.implicitWidth + 18
        height: 28
        radius: Theme.radiusSmall
        activeFocusOnTab: true
        color: addArea.containsMouse ? Theme.accentEdge : Theme.accent
        border.width: activeFocus ? 2 : 0
        border.color: Theme.accentEdge
        scale: addArea.pressed ? 0.96 : 1
        Behavior on scale {
            enabled: !Store.reducedMotion
            NumberAnimation { duration: 90 }
        }

        Accessible.role: Accessible.Button
        Accessible.name: Texts.t("add", Texts.lang) + " " + row.title + ", " + row.portText
        Accessible.onPressAction: row.add(row.instanceId)
        Keys.onSpacePressed: row.add(row.instanceId)
        Keys.onReturnPressed: row.add(row.instanceId)

        Row {
            id: addRow
            anchors.centerIn: parent
            spacing: 4
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "plus"
                size: 13
                sw: 2
                color: Theme.onAccent
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.t("add", Texts.lang)
                color: Theme.onAccent
                font.family: Theme.bodyFont
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
        }

        MouseArea {
            id: addArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: row.add(row.instanceId)
        }
    }
}
