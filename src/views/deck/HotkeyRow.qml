pragma ComponentBehavior: Bound
import QtQuick
import Kumopad

// The list row of a hotkey: icon and name, then at the right the rule badges, the key text and
// either the snooze mark (while cooling) or the lock button. The pointer and the motion are
// HotkeyFace's.
HotkeyFace {
    id: row

    list: true
    radius: Theme.radiusSmall
    color: row.hk.locked ? Theme.surfaceLocked : (row.hk.hotkeyOn ? Theme.accentSoft : Theme.surface2)
    border.width: 1
    border.color: row.hk.refused && row.hk.reducedMotion ? Theme.danger
                : row.hk.hotkeyOn || row.hk.mixed ? Theme.accentEdge
                : row.hovered ? Theme.hairStrong : Theme.hair

    Rectangle {
        id: iconWell
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 30
        height: 30
        radius: Theme.radiusSmall
        color: row.hk.hotkeyOn ? Theme.accentSoft2 : Theme.surface
        border.width: 1
        border.color: row.hk.hotkeyOn ? Theme.accentEdge : Theme.hair
        Icon {
            anchors.centerIn: parent
            name: row.hk.icon
            size: 18
            color: Theme.text
            opacity: row.hk.cooling ? 0.4 : (row.hk.locked ? 0.55 : 1)
        }
        Rectangle {
            id: rowDot
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: -2
            width: 8
            height: 8
            radius: 4
            visible: row.hk.hotkeyOn || row.hk.busy || row.hk.mixed
            color: row.hk.mixed ? Theme.surface
                 : row.hk.hotkeyOn ? Theme.accentMark : Theme.hairStrong
            border.width: 1.5
            border.color: row.hk.mixed ? Theme.accentMark : Theme.surface
            // Mixed (on in one window, off in another): the dot is half filled.
            Item {
                visible: row.hk.mixed
                width: parent.width / 2
                height: parent.height
                clip: true
                Rectangle {
                    width: rowDot.width
                    height: rowDot.height
                    radius: rowDot.radius
                    color: Theme.accentMark
                }
            }
        }
    }

    MarqueeText {
        anchors.left: iconWell.right
        anchors.leftMargin: 8
        anchors.right: tail.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: row.hk.name
        running: row.hovered
        reducedMotion: row.hk.reducedMotion
        color: row.hk.locked ? Theme.textDim : Theme.text
        font.family: Theme.bodyFont
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }

    Row {
        id: tail
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        spacing: 5

        DeckBadge {
            anchors.verticalCenter: parent.verticalCenter
            visible: row.hk.cooldownBadge
            icon: "snooze"
            tip: Texts.t("cooldownItem", Texts.lang)
        }
        DeckBadge {
            anchors.verticalCenter: parent.verticalCenter
            visible: row.hk.conditionsBadge
            icon: "plug"
            tip: Texts.t("conditionsItem", Texts.lang)
            flashing: row.hk.flashing
            reducedMotion: row.hk.reducedMotion
        }
        DeckBadge {
            anchors.verticalCenter: parent.verticalCenter
            visible: row.hk.autorevertBadge
            icon: "reload"
            tip: Texts.t("autoRevertItem", Texts.lang)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: row.hk.keyShown
            // The name comes first: a long key text gives way (cut in the middle).
            width: Math.min(implicitWidth, row.width * 0.34)
            text: row.hk.keyText
            color: Theme.textDim
            font.family: Theme.numberFont
            font.pixelSize: 11
            elide: Text.ElideMiddle
            textFormat: Text.PlainText
        }
        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 22
            Icon {
                anchors.centerIn: parent
                visible: row.hk.cooling
                name: "snooze"
                size: 14
                color: Theme.warnDeep
            }
            UiIconButton {
                small: true
                anchors.fill: parent
                visible: !row.hk.cooling && (row.hovered || row.hk.locked)
                icon: row.hk.locked ? "locked" : "unlocked"
                tooltip: Texts.t(row.hk.locked ? "unlock" : "lock", Texts.lang)
                iconColor: row.hk.locked ? Theme.text : Theme.textDim
                onClicked: row.hk.toggleLock()
            }
        }
    }
}
