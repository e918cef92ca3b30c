import QtQuick
import Kumopad

// One configured VTube Studio instance: status dot, "VTS :<port>", its label, the status badge
// and the remove button. While its VTube Studio announces that the API is off, the badge says so
// and a line under the label tells where to switch it on.
Rectangle {
    id: row

    required property string instanceId
    required property int port
    required property string label
    required property string status
    required property string dot
    required property bool apiOff

    readonly property color dotColour: row.dot === "on" ? Theme.accentMark
                                       : row.dot === "warning" ? Theme.warn
                                       : row.dot === "error" ? Theme.danger
                                       : Theme.textFaint
    readonly property string statusText: row.apiOff ? Texts.t("apiOffShort", Texts.lang)
                                                    : Texts.statusLabel(row.status, Texts.lang)

    signal remove(string id)

    implicitHeight: row.apiOff ? offHint.y + offHint.implicitHeight + 8 : 52
    radius: Theme.radiusSmall
    color: hover.hovered ? Theme.surface2 : "transparent"

    Accessible.role: Accessible.ListItem
    Accessible.name: "VTS :" + row.port + ", " + row.label + ", " + row.statusText
                     + (row.apiOff ? ", " + Texts.t("apiOffHint", Texts.lang) : "")

    HoverHandler {
        id: hover
    }

    Rectangle {
        id: dotMark
        x: 8
        y: 14
        width: 12
        height: 12
        radius: 6
        color: row.dot === "on" ? Theme.accentSoft2 : "transparent"
        Rectangle {
            anchors.centerIn: parent
            width: 8
            height: 8
            radius: 4
            color: row.dotColour
        }
    }

    Text {
        id: address
        anchors.left: dotMark.right
        anchors.leftMargin: 8
        anchors.verticalCenter: dotMark.verticalCenter
        text: "VTS :" + row.port
        color: Theme.text
        font.family: Theme.numberFont
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }

    Text {
        id: labelText
        anchors.left: address.left
        anchors.right: removeButton.left
        anchors.rightMargin: 8
        anchors.top: address.bottom
        anchors.topMargin: 3
        // May be a window title another program announced: never read as markup.
        textFormat: Text.PlainText
        text: row.label
        color: Theme.textDim
        font.family: Theme.bodyFont
        font.pixelSize: 12
        elide: Text.ElideRight
    }

    Text {
        id: offHint
        objectName: "apiOffHint"
        anchors.left: labelText.left
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.top: labelText.bottom
        anchors.topMargin: 3
        visible: row.apiOff
        text: Texts.t("apiOffHint", Texts.lang)
        color: Theme.dark ? Theme.warn : Theme.warnDeep
        font.family: Theme.bodyFont
        font.pixelSize: 12
        wrapMode: Text.Wrap
        Accessible.ignored: true // part of the row's name
    }

    Rectangle {
        id: badge
        objectName: "statusBadge"
        anchors.right: removeButton.left
        anchors.rightMargin: 6
        anchors.verticalCenter: dotMark.verticalCenter
        width: badgeText.implicitWidth + 16
        height: 20
        radius: 10
        color: row.dot === "on" ? Theme.accentSoft
               : row.dot === "warning" ? Theme.mix(Theme.warn, 16, Theme.tintBase)
               : row.dot === "error" ? Theme.mix(Theme.danger, 14, Theme.tintBase)
               : Theme.surface2
        Text {
            id: badgeText
            anchors.centerIn: parent
            text: row.statusText
            color: row.dot === "on" ? Theme.accentText
                   : row.dot === "warning" ? (Theme.dark ? Theme.warn : Theme.warnDeep)
                   : row.dot === "error" ? Theme.danger
                   : Theme.textDim
            font.family: Theme.bodyFont
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
    }

    UiIconButton {
        id: removeButton
        objectName: "removeInstance"
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: dotMark.verticalCenter
        width: 26
        height: 26
        radius: 8
        icon: "x"
        iconSize: 14
        flat: true
        danger: true
        tooltip: Texts.t("removeInst", Texts.lang)
        accessibleName: Texts.withName("removeInst", "VTS :" + row.port, Texts.lang)
        onClicked: row.remove(row.instanceId)
    }
}
