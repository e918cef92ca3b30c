import QtQuick

// The refusal shake of a tile, row, pin card or tab: 460 ms to and fro on a Translate that the
// shaken item lists in its `transform`. With reduced motion nothing moves; `active` is then the
// cue (true for the same 460 ms) that the item shows instead, as an outline.
Item {
    id: shake

    property bool reducedMotion: false
    property bool active: false
    property Translate shift: Translate {}

    function run() {
        motion.stop()
        cue.stop()
        shake.shift.x = 0
        if (shake.reducedMotion)
            cue.start()
        else
            motion.start()
    }

    width: 0
    height: 0
    visible: false

    SequentialAnimation {
        id: motion
        PropertyAction { target: shake; property: "active"; value: true }
        NumberAnimation { target: shake.shift; property: "x"; to: -6; duration: 60; easing.type: Easing.OutQuad }
        NumberAnimation { target: shake.shift; property: "x"; to: 6; duration: 80; easing.type: Easing.InOutQuad }
        NumberAnimation { target: shake.shift; property: "x"; to: -5; duration: 80; easing.type: Easing.InOutQuad }
        NumberAnimation { target: shake.shift; property: "x"; to: 4; duration: 80; easing.type: Easing.InOutQuad }
        NumberAnimation { target: shake.shift; property: "x"; to: -2; duration: 80; easing.type: Easing.InOutQuad }
        NumberAnimation { target: shake.shift; property: "x"; to: 0; duration: 80; easing.type: Easing.OutQuad }
        PropertyAction { target: shake; property: "active"; value: false }
    }
    SequentialAnimation {
        id: cue
        PropertyAction { target: shake; property: "active"; value: true }
        PauseAnimation { duration: 460 }
        PropertyAction { target: shake; property: "active"; value: false }
    }
}
