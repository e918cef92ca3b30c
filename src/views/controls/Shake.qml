import QtQuick

// The refusal shake of a tile, row, card, button or tab: 460 ms to and fro on a Translate that
// the shaken item lists in its `transform`. With reduced motion nothing moves; `active` is then
// the cue (true for the same 460 ms) that the item shows instead, as an outline.
Item {
    id: shake

    property bool reducedMotion: false
    property bool active: false
    property Translate shift: Translate {}

    // The animations are made at the first shake: most items never shake, and a large deck
    // has hundreds of them.
    property QtObject player: null

    function run() {
        if (!shake.player)
            shake.player = players.createObject(shake)
        shake.player.motion.stop()
        shake.player.cue.stop()
        shake.shift.x = 0
        if (shake.reducedMotion)
            shake.player.cue.start()
        else
            shake.player.motion.start()
    }

    width: 0
    height: 0
    visible: false

    Component {
        id: players
        QtObject {
            property SequentialAnimation motion: SequentialAnimation {
                PropertyAction { target: shake; property: "active"; value: true }
                NumberAnimation { target: shake.shift; property: "x"; to: -6; duration: 60; easing.type: Easing.OutQuad }
                NumberAnimation { target: shake.shift; property: "x"; to: 6; duration: 80; easing.type: Easing.InOutQuad }
                NumberAnimation { target: shake.shift; property: "x"; to: -5; duration: 80; easing.type: Easing.InOutQuad }
                NumberAnimation { target: shake.shift; property: "x"; to: 4; duration: 80; easing.type: Easing.InOutQuad }
                NumberAnimation { target: shake.shift; property: "x"; to: -2; duration: 80; easing.type: Easing.InOutQuad }
                NumberAnimation { target: shake.shift; property: "x"; to: 0; duration: 80; easing.type: Easing.OutQuad }
                PropertyAction { target: shake; property: "active"; value: false }
            }
            property SequentialAnimation cue: SequentialAnimation {
                PropertyAction { target: shake; property: "active"; value: true }
                PauseAnimation { duration: 460 }
                PropertyAction { target: shake; property: "active"; value: false }
            }
        }
    }
}
