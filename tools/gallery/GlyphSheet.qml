import QtQuick
import Kumopad

// Every glyph of the set at two sizes with its id, then a picture value and an unknown id.
Rectangle {
    id: sheet

    property bool dark: true
    property string picture
    property string family          // only ids starting with one of these, e.g. "f- g-heart"
    property real small: 18
    property real large: 28
    property real sw: 1.7
    property int columns: 10
    readonly property var ids: IconSet.ids.filter(id => family.split(" ").some(p => id.startsWith(p)))
                               .concat(family ? [] : [picture, "no-such-icon"])

    color: dark ? "#16151b" : "#f6f5f9"
    palette.text: dark ? "#ecebf3" : "#24222c"
    width: grid.width + 24
    height: grid.height + 24

    Grid {
        id: grid
        x: 12
        y: 12
        columns: sheet.columns
        spacing: 4

        Repeater {
            model: sheet.ids

            delegate: Column {
                required property string modelData
                width: Math.max(96, sheet.large * 2 + 24)
                spacing: 3

                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 12
                    height: sheet.large

                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: modelData
                        size: sheet.small
                        sw: sheet.sw
                    }
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: modelData
                        size: sheet.large
                        sw: sheet.sw
                    }
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: modelData.startsWith("img:") ? "img:…" : modelData
                    color: sheet.palette.text
                    font.pixelSize: 10
                }
            }
        }
    }
}
