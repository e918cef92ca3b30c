import QtQuick

// One line of text that is cut when it does not fit. While `running` (the pointer is over the
// tile or row) and the text overflows by more than 1 px, it scrolls to and fro by exactly the
// overflow: 2.4 s each way, starting after 0.25 s; it rests again when `running` ends.
Item {
    id: marquee

    property alias text: label.text
    property alias font: label.font
    property alias color: label.color
    property bool centred: false
    property bool running: false
    property bool reducedMotion: false
    readonly property real overflow: label.implicitWidth - marquee.width
    property real offset: 0

    implicitHeight: label.implicitHeight
    clip: true

    Text {
        id: label
        anchors.verticalCenter: parent.verticalCenter
        x: marquee.overflow > 1 ? -marquee.offset
                                : (marquee.centred ? Math.round((marquee.width - implicitWidth) / 2) : 0)
        textFormat: Text.PlainText
        wrapMode: Text.NoWrap
    }

    SequentialAnimation {
        id: scroller
        running: marquee.running && marquee.overflow > 1 && !marquee.reducedMotion
        onRunningChanged: if (!running) marquee.offset = 0
        PauseAnimation { duration: 250 }
        SequentialAnimation {
            loops: Animation.Infinite
            NumberAnimation {
                target: marquee; property: "offset"; from: 0; to: marquee.overflow
                duration: 2400; easing.type: Easing.InOutSine
            }
            NumberAnimation {
                target: marquee; property: "offset"; from: marquee.overflow; to: 0
                duration: 2400; easing.type: Easing.InOutSine
            }
        }
    }
}
