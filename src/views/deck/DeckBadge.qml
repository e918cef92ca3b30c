import QtQuick
import Kumopad

// A rule badge of a tile or row (cooldown, conditions, auto-revert): an icon with its tooltip.
// `flashing` makes it pulse in the warning colour (a refused click on unmet conditions).
Item {
    id: badge

    property string icon
    property string tip
    property bool flashing: false
    property bool reducedMotion: false

    implicitWidth: 14
    implicitHeight: 14

    Icon {
        id: glyph
        anchors.centerIn: parent
        name: badge.icon
        size: 13
        color: badge.flashing ? Theme.warnDeep : Theme.textDim
        SequentialAnimation on scale {
            running: badge.flashing && !badge.reducedMotion
            onRunningChanged: if (!running) glyph.scale = 1
            NumberAnimation { to: 1.45; duration: 160; easing.type: Easing.OutQuad }
            NumberAnimation { to: 1; duration: 160; easing.type: Easing.InQuad }
            NumberAnimation { to: 1.45; duration: 160; easing.type: Easing.OutQuad }
            NumberAnimation { to: 1; duration: 170; easing.type: Easing.InQuad }
        }
    }
    HoverHandler { id: hover }
    // Made only while the pointer is on it: a deck has a badge or two on many of its tiles.
    Loader {
        anchors.fill: parent
        active: hover.hovered && badge.tip.length > 0
        sourceComponent: Item {
            UiTooltip {
                text: badge.tip
                side: "above"
                small: true
                rest: 350
                shown: true
            }
        }
    }
}
