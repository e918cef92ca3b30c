import QtQuick
import QtQuick.Templates as T
import Kumopad

// A slider with its label and the current value's text on one line above it. `moved(value)`
// reports every position the user drags to; the owner stores it and feeds it back as `value`.
Item {
    id: box

    property string text
    property string valueText
    property real from: 0
    property real to: 1
    property real stepSize: 0
    property real value: 0

    signal moved(real value)

    implicitWidth: 240
    implicitHeight: caption.implicitHeight + 6 + 24
    opacity: enabled ? 1 : 0.45

    Text {
        id: caption
        anchors.left: parent.left
        anchors.right: shown.left
        anchors.rightMargin: 8
        text: box.text
        color: Theme.text
        font.family: Theme.bodyFont
        font.pixelSize: 13
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
    Text {
        id: shown
        anchors.right: parent.right
        anchors.baseline: caption.baseline
        text: box.valueText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        color: Theme.textDim
        font.family: Theme.numberFont
        font.pixelSize: 12
        font.weight: Font.DemiBold
        textFormat: Text.PlainText
    }

    T.Slider {
        id: slider
        objectName: "slider"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 24
        from: box.from
        to: box.to
        stepSize: box.stepSize
        snapMode: T.Slider.SnapAlways
        value: box.value
        onMoved: box.moved(value)

        Accessible.name: box.text
        Accessible.description: box.valueText

        background: Rectangle {
            x: slider.leftPadding
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: slider.availableWidth
            height: 6
            radius: 3
            color: Theme.hair
            Rectangle {
                width: slider.visualPosition * parent.width
                height: parent.height
                radius: 3
                color: Theme.accent
            }
        }
        handle: Rectangle {
            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: 18
            height: 18
            radius: 9
            color: Theme.surface
            border.width: slider.activeFocus ? 3 : 2
            border.color: slider.activeFocus ? Theme.accentEdge : Theme.accent
            scale: slider.pressed ? 1.12 : 1
            Behavior on scale {
                enabled: !Store.reducedMotion
                NumberAnimation { duration: 90 }
            }
        }
    }
}
