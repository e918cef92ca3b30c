import QtQuick
import Kumopad

// The keyboard focus ring: a 2 px outline in the accent colour (its deep shade) just outside
// its parent control while that control has the active focus and the last input was a key
// (Tab, an arrow, a shortcut). A pointer press never draws it. Place it as a child of the control:
//
//   FocusRing { radius: face.radius + 3 }
//
// `target` is the item whose focus it shows (the parent unless set), `gap` how far outside the
// parent the ring lies (negative: inside, for controls at a clipping edge).
Rectangle {
    id: ring

    property Item target: parent
    property real gap: 3
    readonly property bool shown: ring.target !== null && ring.target.activeFocus
                                  && KeyboardFocus.keyboardDriven

    anchors.fill: parent
    anchors.margins: -ring.gap
    radius: Theme.radiusMedium + ring.gap
    color: "transparent"
    border.width: 2
    // The deep shade of the accent: a pale accent would not stand out from the light surfaces.
    border.color: Theme.accentDeep
    visible: ring.shown
    z: 1000
    Accessible.ignored: true
}
