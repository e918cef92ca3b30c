import QtQuick
import Kumopad

// One line of text that is cut when it does not fit: at its edge, or with an ellipsis when
// `elided`. While `running` (the pointer is over its tile, card or row) and the text overflows
// by more than 1 px, it scrolls to and fro by exactly the overflow: 2.4 s each way, starting
// after 0.25 s; it rests again when `running` ends. With `reducedMotion` it never scrolls.
Item {
    id: marquee

    property alias text: label.text
    property alias font: label.font
    property alias color: label.color
    property bool centred: false
    property bool elided: false
    property bool running: false
    property bool reducedMotion: false
    // An elided label's own width is its cut width, so the whole text is measured apart.
    readonly property real overflow: (marquee.elided ? full.implicitWidth : label.implicitWidth)
                                     - marquee.width
    readonly property bool scrolling: marquee.running && marquee.overflow > 1 && !marquee.reducedMotion
    readonly property int offset: motion.offset

    implicitHeight: label.implicitHeight
    clip: !marquee.elided || marquee.scrolling

    Text {
        id: full
        visible: false
        text: label.text
        font: label.font
        textFormat: Text.PlainText
    }

    Text {
        id: label
        anchors.verticalCenter: parent.verticalCenter
        x: marquee.overflow > 1 ? -marquee.offset
                                : (marquee.centred ? Math.round((marquee.width - implicitWidth) / 2) : 0)
        width: marquee.elided && !marquee.scrolling ? marquee.width : implicitWidth
        elide: marquee.elided && !marquee.scrolling ? Text.ElideRight : Text.ElideNone
        maximumLineCount: marquee.elided ? 1 : 2147483647
        textFormat: Text.PlainText
        wrapMode: Text.NoWrap
    }

    // Whole-pixel steps on a timer rather than an animation: the window draws only when the name
    // has moved by a pixel, and only the name's own rect.
    MarqueeMotion {
        id: motion
        running: marquee.scrolling
        distance: Math.max(0, marquee.overflow)
    }
}
