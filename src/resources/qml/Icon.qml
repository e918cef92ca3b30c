import QtQuick
import Kumopad

// Any icon value: a glyph of the set, a picture (data:, blob:, http:, https:, img:) or, for an
// unknown id, three dots. Purely decorative: the control around it carries the accessible name.
IconItem {
    property real size: 18
    property real sw: 1.7

    width: size
    height: size
    implicitWidth: size
    implicitHeight: size
    strokeWidth: sw
    color: palette.text
    Accessible.ignored: true
}
