import QtQuick
import Kumopad

// The grid tile of a hotkey: state dot, rule badges, lock and menu buttons on top; the icon in
// the middle; name and key text below. The pointer and the motion are HotkeyFace's.
HotkeyFace {
    id: tile

    readonly property bool showControls: tile.hovered || tile.hk.locked

    radius: Theme.radiusMedium
    color: tile.hk.locked ? Theme.surfaceLocked : (tile.hk.hotkeyOn ? Theme.accentSoft : Theme.surface2)
    border.width: 1
    border.color: tile.hk.refused && tile.hk.reducedMotion ? Theme.danger
                : tile.hk.hotkeyOn || tile.hk.mixed ? Theme.accentEdge
                : tile.hovered ? Theme.hairStrong : Theme.hair

    // A click's ripple, removed when its animation ends.
    function ripple(px: real, py: real) {
        if (tile.hk.reducedMotion)
            return
        rippleComponent.createObject(ripples, { cx: px, cy: py })
    }

    Item {
        id: ripples
        anchors.fill: parent
        clip: true
    }
    Component {
        id: rippleComponent
        Rectangle {
            id: wave
            property real cx
            property real cy
            x: wave.cx - 7
            y: wave.cy - 7
            width: 14
            height: 14
            radius: 7
            color: Theme.accent
            opacity: 0.5
            ParallelAnimation {
                running: true
                NumberAnimation { target: wave; property: "scale"; from: 1; to: 9; duration: 520; easing.type: Easing.OutCubic }
                NumberAnimation { target: wave; property: "opacity"; from: 0.5; to: 0; duration: 520; easing.type: Easing.OutQuad }
                onFinished: wave.destroy()
            }
        }
    }

    // Top row: state dot and badges at the left, lock and menu at the right.
    Row {
        id: badges
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.top: parent.top
        anchors.topMargin: 10
        height: 20
        spacing: 4

        Rectangle {
            id: stateDot
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            radius: 4
            color: tile.hk.hotkeyOn && !tile.hk.mixed ? Theme.accentMark : "transparent"
            border.width: tile.hk.hotkeyOn && !tile.hk.mixed ? 0 : 1.5
            border.color: tile.hk.mixed ? Theme.accentMark : Theme.hairStrong
            // Mixed (on in one window, off in another): the dot is half filled.
            Item {
                visible: tile.hk.mixed
                width: parent.width / 2
                height: parent.height
                clip: true
                Rectangle {
                    width: stateDot.width
                    height: stateDot.height
                    radius: stateDot.radius
                    color: Theme.accentMark
                }
            }
            SequentialAnimation on opacity {
                running: tile.hk.busy && !tile.hk.reducedMotion
                loops: Animation.Infinite
                onRunningChanged: if (!running) stateDot.opacity = 1
                NumberAnimation { to: 0.25; duration: 300 }
                NumberAnimation { to: 1; duration: 300 }
            }
        }
        Item { width: 2; height: 1 }
        // Badges and buttons are made only while they show: most tiles carry none of them,
        // and a large deck stays quick to build and to scroll.
        Loader {
            anchors.verticalCenter: parent.verticalCenter
            active: tile.hk.cooldownBadge
            visible: active
            sourceComponent: DeckBadge {
                icon: "snooze"
                tip: Texts.t("cooldownItem", Texts.lang)
            }
        }
        Loader {
            anchors.verticalCenter: parent.verticalCenter
            active: tile.hk.conditionsBadge
            visible: active
            sourceComponent: DeckBadge {
                icon: "plug"
                tip: Texts.t("conditionsItem", Texts.lang)
                flashing: tile.hk.flashing
                reducedMotion: tile.hk.reducedMotion
            }
        }
        Loader {
            anchors.verticalCenter: parent.verticalCenter
            active: tile.hk.autorevertBadge
            visible: active
            sourceComponent: DeckBadge {
                icon: "reload"
                tip: Texts.t("autoRevertItem", Texts.lang)
            }
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.top: parent.top
        anchors.topMargin: 9
        spacing: 0

        Loader {
            active: tile.showControls
            visible: active
            sourceComponent: UiIconButton {
                small: true
                icon: tile.hk.locked ? "locked" : "unlocked"
                tooltip: Texts.t(tile.hk.locked ? "unlock" : "lock", Texts.lang)
                Accessible.name: Texts.withName(tile.hk.locked ? "unlock" : "lock", tile.hk.name,
                                                Texts.lang)
                iconColor: tile.hk.locked ? Theme.text : Theme.textDim
                onClicked: tile.hk.toggleLock()
            }
        }
        // While cooling a snooze mark takes the menu button's place.
        Loader {
            active: tile.hk.cooling || tile.hovered
            visible: active
            sourceComponent: Item {
                width: 22
                height: 22
                Icon {
                    anchors.centerIn: parent
                    visible: tile.hk.cooling
                    name: "snooze"
                    size: 14
                    color: Theme.warnDeep
                }
                UiIconButton {
                    id: menuButton
                    small: true
                    anchors.fill: parent
                    visible: !tile.hk.cooling
                    icon: "dots"
                    Accessible.name: Texts.withName("menuT", tile.hk.name, Texts.lang)
                    onClicked: (px, py) => {
                        const p = menuButton.mapToItem(tile.hk, px, py)
                        tile.hk.openMenu(p.x, p.y)
                    }
                }
            }
        }
    }

    Icon {
        id: glyph
        anchors.horizontalCenter: parent.horizontalCenter
        y: 36
        name: tile.hk.icon
        size: 30
        sw: 1.6
        color: Theme.text
        opacity: tile.hk.cooling ? 0.4 : (tile.hk.locked ? 0.55 : 1)
    }

    MarqueeText {
        id: nameText
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        y: 74
        text: tile.hk.name
        centred: true
        running: tile.hovered
        reducedMotion: tile.hk.reducedMotion
        color: tile.hk.locked ? Theme.textDim : Theme.text
        font.family: Theme.bodyFont
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }

    Text {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        y: 94
        visible: tile.hk.keyShown
        text: tile.hk.keyText.length > 0 ? tile.hk.keyText : Texts.t("unassigned", Texts.lang)
        color: tile.hk.keyText.length > 0 ? Theme.textDim : Theme.textFaint
        font.family: tile.hk.keyText.length > 0 ? Theme.numberFont : Theme.bodyFont
        font.pixelSize: 11
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideMiddle
        textFormat: Text.PlainText
    }
}
