import QtQuick
import Kumopad

// Every colour token of the theme with its value, the accent swatches with the text colour the
// contrast rule picks for each, the radii, the shadow layers and the three typefaces.
// `--set accent=#6c5ce7` renders the sheet for another accent.
Rectangle {
    id: sheet

    property bool dark: true
    property string accent: Theme.defaultAccent

    readonly property var baseTokens: [
        ["background", "background"], ["surface", "surface"], ["surface-2", "surface2"],
        ["text", "text"], ["text-dim", "textDim"], ["text-faint", "textFaint"],
        ["invert", "invert"], ["on-invert", "onInvert"], ["hair", "hair"],
        ["hair-strong", "hairStrong"], ["tint base", "tintBase"],
        ["surface-locked", "surfaceLocked"], ["danger", "danger"], ["warn", "warn"],
        ["warn-deep", "warnDeep"]
    ]
    readonly property var accentTokens: [
        ["accent", "accent"], ["on-accent", "onAccent"], ["accent-soft", "accentSoft"],
        ["accent-soft-2", "accentSoft2"], ["accent-edge", "accentEdge"],
        ["accent-deep", "accentDeep"]
    ]

    function hex(c) {
        const h = v => ("0" + Math.round(v * 255).toString(16)).slice(-2)
        const rgb = "#" + h(c.r) + h(c.g) + h(c.b)
        return c.a < 1 ? rgb + " at " + Math.round(c.a * 100) + "%" : rgb
    }
    function layerText(l) {
        return l.x + "/" + l.y + " blur " + l.blur + " spread " + l.spread + "  " + hex(l.color)
    }

    // The singleton is shared, so the sheet sets the theme it is drawn for.
    Component.onCompleted: {
        Theme.setTheme(dark ? "dark" : "light")
        Theme.setAccent(accent)
    }

    width: 760
    height: content.height + 40
    color: Theme.background

    component Heading: Text {
        color: Theme.text
        font.family: Theme.headingFont
        font.pixelSize: 15
        font.weight: Font.DemiBold
    }

    component TokenRow: Row {
        id: tokenRow
        required property var modelData
        readonly property color value: Theme[modelData[1]]
        spacing: 10
        width: 350

        Rectangle {
            width: 44
            height: 28
            radius: Theme.radiusSmall
            color: tokenRow.value
            border.color: Theme.hairStrong
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            Text {
                text: tokenRow.modelData[0]
                color: Theme.text
                font.family: Theme.bodyFont
                font.pixelSize: 12
            }
            Text {
                text: sheet.hex(tokenRow.value)
                color: Theme.textDim
                font.family: Theme.numberFont
                font.pixelSize: 11
            }
        }
    }

    Column {
        id: content
        x: 20
        y: 20
        width: sheet.width - 40
        spacing: 14

        Heading {
            text: "Theme " + Theme.theme + ", accent " + Theme.accentSetting
            font.pixelSize: 18
        }

        Rectangle {
            width: parent.width
            height: baseGrid.height + 24
            radius: Theme.radiusLarge
            color: Theme.surface
            border.color: Theme.hair

            Grid {
                id: baseGrid
                x: 12
                y: 12
                columns: 2
                rowSpacing: 8
                columnSpacing: 12
                Repeater {
                    model: sheet.baseTokens
                    delegate: TokenRow {}
                }
            }
        }

        Heading { text: "Accent tokens" }
        Rectangle {
            width: parent.width
            height: accentGrid.height + 24
            radius: Theme.radiusLarge
            color: Theme.surface
            border.color: Theme.hair

            Grid {
                id: accentGrid
                x: 12
                y: 12
                columns: 2
                rowSpacing: 8
                columnSpacing: 12
                Repeater {
                    model: sheet.accentTokens
                    delegate: TokenRow {}
                }
            }
        }

        // The tokens as views combine them: a filled accent button, a soft chip, a locked tile.
        Row {
            spacing: 12
            Rectangle {
                width: 150
                height: 36
                radius: Theme.radiusMedium
                color: Theme.accent
                Text {
                    anchors.centerIn: parent
                    text: "on-accent text"
                    color: Theme.onAccent
                    font.family: Theme.bodyFont
                    font.pixelSize: 13
                }
            }
            Rectangle {
                width: 150
                height: 36
                radius: Theme.radiusMedium
                color: Theme.accentSoft
                border.color: Theme.accentEdge
                Text {
                    anchors.centerIn: parent
                    text: "accent-deep text"
                    color: Theme.accentDeep
                    font.family: Theme.bodyFont
                    font.pixelSize: 13
                }
            }
            Rectangle {
                width: 150
                height: 36
                radius: Theme.radiusMedium
                color: Theme.surfaceLocked
                Text {
                    anchors.centerIn: parent
                    text: "locked"
                    color: Theme.textFaint
                    font.family: Theme.bodyFont
                    font.pixelSize: 13
                }
            }
            Rectangle {
                width: 150
                height: 36
                radius: Theme.radiusMedium
                color: Theme.invert
                Text {
                    anchors.centerIn: parent
                    text: "on-invert"
                    color: Theme.onInvert
                    font.family: Theme.bodyFont
                    font.pixelSize: 13
                }
            }
        }

        Heading { text: "Accent swatches" }
        Row {
            spacing: 12
            Repeater {
                model: Theme.swatches
                delegate: Column {
                    id: swatch
                    required property var modelData
                    spacing: 4
                    Rectangle {
                        width: 86
                        height: 40
                        radius: Theme.radiusSmall
                        color: swatch.modelData.colour
                        Text {
                            anchors.centerIn: parent
                            text: "✓ " + swatch.modelData.colour
                            color: Theme.onAccentColour(swatch.modelData.colour)
                            font.family: Theme.numberFont
                            font.pixelSize: 11
                        }
                    }
                    Text {
                        text: Texts.t(swatch.modelData.nameKey, Texts.lang)
                        color: Theme.textDim
                        font.family: Theme.bodyFont
                        font.pixelSize: 11
                    }
                }
            }
        }

        Heading { text: "Radii and shadows" }
        Row {
            spacing: 12
            Repeater {
                model: [["large", Theme.radiusLarge], ["medium", Theme.radiusMedium],
                        ["small", Theme.radiusSmall]]
                delegate: Rectangle {
                    required property var modelData
                    width: 110
                    height: 56
                    radius: modelData[1]
                    color: Theme.surface2
                    border.color: Theme.hairStrong
                    Text {
                        anchors.centerIn: parent
                        text: parent.modelData[0] + " " + parent.modelData[1]
                        color: Theme.text
                        font.family: Theme.numberFont
                        font.pixelSize: 11
                    }
                }
            }
        }
        Column {
            spacing: 2
            Repeater {
                model: [["soft", Theme.softShadow], ["floating", Theme.floatingShadow],
                        ["window", Theme.windowShadow]]
                delegate: Text {
                    required property var modelData
                    text: modelData[0] + ": " + modelData[1].map(sheet.layerText).join(" | ")
                    color: Theme.textDim
                    font.family: Theme.numberFont
                    font.pixelSize: 11
                }
            }
        }

        Heading { text: "Typefaces" }
        Column {
            spacing: 6
            Text {
                text: "Headings (" + Theme.headingFont + "): Hotkeys and combos"
                color: Theme.text
                font.family: Theme.headingFont
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
            Text {
                text: "Body (" + Theme.bodyFont + "): 表情 切換 衣装 ねこみみ Hello"
                color: Theme.text
                font.family: Theme.bodyFont
                font.pixelSize: 13
            }
            Text {
                text: "Numbers (" + Theme.numberFont + "): 8001  12.5 s  Ctrl+Shift+1"
                color: Theme.text
                font.family: Theme.numberFont
                font.pixelSize: 13
            }
        }
    }
}
