import QtQuick
import QtQuick.Layouts
import Kumopad

// The warning box of a dialog body: the `warn` glyph and a text, 13 px, radius 14, padding
// 13. tone "danger": danger colour mixed 12 % into the surface, danger-coloured text;
// "neutral": the second surface colour with dim text.
Rectangle {
    id: box

    property string text
    property string tone: "danger"
    readonly property color ink: tone === "danger" ? Theme.danger : Theme.textDim

    Layout.fillWidth: true
    implicitHeight: Math.max(glyph.height, label.implicitHeight) + 26
    radius: 14
    color: tone === "danger" ? Theme.mix(Theme.danger, 12, Theme.surface) : Theme.surface2

    Accessible.role: Accessible.StaticText
    Accessible.name: box.text

    Icon {
        id: glyph
        x: 13
        y: 13
        name: "warn"
        size: 18
        color: box.ink
    }
    Text {
        id: label
        anchors.left: glyph.right
        anchors.right: parent.right
        anchors.leftMargin: 10
        anchors.rightMargin: 13
        y: 13 + Math.max(0, (glyph.height - lineHeightPx) / 2)
        readonly property real lineHeightPx: fontMetrics.height
        text: box.text
        color: box.ink
        font.family: Theme.bodyFont
        font.pixelSize: 13 // 12.5 asked for; pixel sizes are whole numbers
        lineHeight: 1.25
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        FontMetrics {
            id: fontMetrics
            font: label.font
        }
    }
}
