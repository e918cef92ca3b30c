import QtQuick
import Kumopad

// A one-line name that is cut when it does not fit and, while `running` (the pointer is over its
// card or row), scrolls to and fro by exactly the hidden width: 2.4 s each way, starting after
// 0.25 s, back at rest when the pointer leaves. Overflows of 1 px or less stay still.
Item {
    id: marquee

    property alias text: label.text
    property alias color: label.color
    property alias font: label.font
    property bool running: false
    readonly property real overflow: Math.max(0, full.implicitWidth - width)
    readonly property bool scrolling: running && overflow > 1 && !Store.reducedMotion

    implicitHeight: label.implicitHeight
    clip: scrolling

    Text {
        id: full
        visible: false
        text: label.text
        font: label.font
        textFormat: Text.PlainText
    }

    Text {
        id: label
        width: marquee.scrolling ? implicitWidth : marquee.width
        elide: marquee.scrolling ? Text.ElideNone : Text.ElideRight
        textFormat: Text.PlainText
        maximumLineCount: 1
    }

    SequentialAnimation {
        running: marquee.scrolling
        onStopped: label.x = 0
        PauseAnimation { duration: 250 }
        SequentialAnimation {
            loops: Animation.Infinite
            NumberAnimation {
                target: label; property: "x"; from: 0; to: -marquee.overflow
                duration: 2400; easing.type: Easing.InOutSine
            }
            NumberAnimation {
                target: label; property: "x"; from: -marquee.overflow; to: 0
                duration: 2400; easing.type: Easing.InOutSine
            }
        }
    }
}
