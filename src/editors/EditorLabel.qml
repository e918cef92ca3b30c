import QtQuick
import Kumopad

// The small caption above a field or a block.
Text {
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    color: Theme.textDim
    font.family: Theme.bodyFont
    font.pixelSize: 12
    font.weight: Font.DemiBold
    elide: Text.ElideRight
    textFormat: Text.PlainText
}
