import QtQuick
import QtQuick.Templates as T
import Kumopad

// A small dark label beside its parent control while `shown` (usually the control's hover).
// It floats in the window's overlay, so clipping regions never cut it, and stays 8 px inside
// the window. side: "below", "above", "right" or "left".
T.ToolTip {
    id: tip

    property bool shown: false
    property string side: "below"
    property real gap: 6

    // Templates leave the size to the style; ours is the text plus padding.
    implicitWidth: Math.ceil(contentItem.implicitWidth) + leftPadding + rightPadding
    implicitHeight: Math.ceil(contentItem.implicitHeight) + topPadding + bottomPadding
    visible: shown && text.length > 0
    closePolicy: T.Popup.NoAutoClose
    margins: 8
    leftPadding: 10
    rightPadding: 10
    topPadding: 5
    bottomPadding: 6

    x: side === "right" ? parent.width + gap
       : side === "left" ? -implicitWidth - gap
       : Math.round((parent.width - implicitWidth) / 2)
    y: side === "below" ? parent.height + gap
       : side === "above" ? -implicitHeight - gap
       : Math.round((parent.height - implicitHeight) / 2)

    font.family: Theme.bodyFont
    font.pixelSize: 12
    font.weight: Font.Medium

    contentItem: Text {
        text: tip.text
        font: tip.font
        color: Theme.onInvert
        textFormat: Text.PlainText
    }
    background: Rectangle {
        radius: 8
        color: Theme.invert
    }

    enter: Transition {
        NumberAnimation {
            property: "opacity"
            from: 0
            to: 1
            duration: Store.reducedMotion ? 0 : 120
            easing.type: Easing.OutCubic
        }
    }
    exit: Transition {
        NumberAnimation {
            property: "opacity"
            from: 1
            to: 0
            duration: Store.reducedMotion ? 0 : 90
        }
    }
}
