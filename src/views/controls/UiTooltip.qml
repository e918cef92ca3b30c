import QtQuick
import QtQuick.Templates as T
import Kumopad

// A small dark label beside its parent control while `shown` (usually the control's hover).
// It floats in the window's overlay, so clipping regions never cut it, and stays 8 px inside
// the window. side: "below", "above", "right" or "left". `rest` (ms) holds it back until the
// pointer has rested that long, so sweeping across a deck does not flash tips everywhere;
// `small` is the lighter label of tiles, rows and badges.
T.ToolTip {
    id: tip

    property bool shown: false
    property string side: "below"
    property bool small: false
    property real gap: small ? 4 : 6
    property int rest: 0
    readonly property bool rested: rest <= 0 || restTimer.done

    // Templates leave the size to the style; ours is the text plus padding.
    implicitWidth: Math.ceil(contentItem.implicitWidth) + leftPadding + rightPadding
    implicitHeight: small ? 22 : Math.ceil(contentItem.implicitHeight) + topPadding + bottomPadding
    visible: shown && rested && text.length > 0
    closePolicy: T.Popup.NoAutoClose
    margins: 8
    leftPadding: small ? 7 : 10
    rightPadding: small ? 7 : 10
    topPadding: small ? 0 : 5
    bottomPadding: small ? 0 : 6

    x: side === "right" ? parent.width + gap
       : side === "left" ? -implicitWidth - gap
       : Math.round((parent.width - implicitWidth) / 2)
    y: side === "below" ? parent.height + gap
       : side === "above" ? -implicitHeight - gap
       : Math.round((parent.height - implicitHeight) / 2)

    font.family: Theme.bodyFont
    font.pixelSize: small ? 11 : 12
    font.weight: small ? Font.Normal : Font.Medium

    Timer {
        id: restTimer
        property bool done: false
        interval: Math.max(1, tip.rest)
        running: tip.shown && tip.rest > 0 && !done
        onTriggered: done = true
    }
    onShownChanged: if (!tip.shown) restTimer.done = false

    contentItem: Text {
        text: tip.text
        font: tip.font
        color: Theme.onInvert
        textFormat: Text.PlainText
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: tip.small ? 7 : 8
        color: Theme.invert
    }

    enter: Transition {
        NumberAnimation {
            property: "opacity"
            from: 0
            to: 1
            duration: Store.reducedMotion || tip.small ? 0 : 120
            easing.type: Easing.OutCubic
        }
    }
    exit: Transition {
        NumberAnimation {
            property: "opacity"
            from: 1
            to: 0
            duration: Store.reducedMotion || tip.small ? 0 : 90
        }
    }
}
