import QtQuick
import Kumopad

// A small tooltip above its parent, shown while `shown` holds (after a short rest of the
// pointer, so sweeping across a deck does not flash tips everywhere).
Rectangle {
    id: tip

    property string text
    property bool shown: false

    visible: tip.text.length > 0 && delay.ready
    z: 1000
    width: label.implicitWidth + 14
    height: 22
    radius: 7
    color: Theme.invert
    x: Math.round((parent ? parent.width : 0) / 2 - tip.width / 2)
    y: -tip.height - 4

    Timer {
        id: delay
        property bool ready: false
        interval: 350
        running: tip.shown
        onTriggered: delay.ready = true
        onRunningChanged: if (!running && !tip.shown) delay.ready = false
    }
    onShownChanged: if (!tip.shown) delay.ready = false

    Text {
        id: label
        anchors.centerIn: parent
        text: tip.text
        color: Theme.onInvert
        font.family: Theme.bodyFont
        font.pixelSize: 11
        textFormat: Text.PlainText
    }
}
