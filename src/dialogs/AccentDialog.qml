pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kumopad

// The accent colour: seven swatches, the platform's colour picker and up to ten saved custom
// colours. Every choice takes effect and is stored at once; there is nothing to apply.
DialogFrame {
    id: dialog

    required property var request
    signal closed()

    readonly property AccentModel accent: AccentModel {}
    readonly property real cell: (bodyWidth - 6 * 10) / 7
    property real bodyWidth: width - 44

    // After a focused saved colour is deleted: the one that took its place, else the one
    // before it, else the custom colour button.
    function focusSavedNear(index: int) {
        const count = savedSwatches.count
        const next = count > 0 ? savedSwatches.itemAt(Math.min(index, count - 1)) : null
        if (next && next.visible)
            next.forceActiveFocus(Qt.TabFocusReason)
        else
            custom.forceActiveFocus(Qt.TabFocusReason)
    }

    title: Texts.t("accentTitle", Texts.lang)
    subtitle: Texts.t("accentSub", Texts.lang)
    onCloseClicked: dialog.closed()

    Grid {
        objectName: "swatchGrid"
        Layout.fillWidth: true
        columns: 7
        spacing: 10
        Repeater {
            model: Theme.swatches
            AccentSwatch {
                required property var modelData
                width: dialog.cell
                colour: modelData.colour
                name: Texts.t(modelData.nameKey, Texts.lang)
                marked: dialog.accent.accent === modelData.colour
                onChosen: dialog.accent.choose(modelData.colour)
            }
        }
    }

    // Opens the platform's colour picker.
    Rectangle {
        id: custom
        objectName: "customColourButton"
        Layout.fillWidth: true
        implicitHeight: 44
        radius: Theme.radiusMedium
        color: customArea.containsMouse ? Theme.accentSoft : Theme.surface2
        border.width: 1
        border.color: customArea.containsMouse ? Theme.accentEdge : Theme.hair
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: Texts.t("customColor", Texts.lang)
        Accessible.onPressAction: dialog.accent.openPicker()
        Keys.onSpacePressed: dialog.accent.openPicker()
        Keys.onReturnPressed: dialog.accent.openPicker()

        Row {
            anchors.centerIn: parent
            spacing: 8
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "plus"
                size: 16
                color: Theme.text
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.t("customColor", Texts.lang)
                color: Theme.text
                font.family: Theme.bodyFont
                font.pixelSize: 13
                font.weight: Font.DemiBold
                textFormat: Text.PlainText
            }
        }
        MouseArea {
            id: customArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: dialog.accent.openPicker()
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: dialog.accent.saved.length > 0
        spacing: 10

        Text {
            text: Texts.t("savedCustoms", Texts.lang).toUpperCase()
            color: Theme.textFaint
            font.family: Theme.bodyFont
            font.pixelSize: 11
            font.weight: Font.Bold
            font.letterSpacing: 0.8
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.name: Texts.t("savedCustoms", Texts.lang)
        }
        Grid {
            objectName: "savedGrid"
            Layout.fillWidth: true
            columns: 7
            spacing: 10
            Repeater {
                id: savedSwatches
                model: dialog.accent.saved
                AccentSwatch {
                    id: savedSwatch
                    required property string modelData
                    required property int index
                    objectName: "savedSwatch"
                    width: dialog.cell
                    colour: modelData
                    name: modelData
                    removable: true
                    marked: dialog.accent.accent === modelData
                    onChosen: dialog.accent.choose(modelData)
                    onRemoved: {
                        const hadFocus = savedSwatch.activeFocus
                        const at = savedSwatch.index
                        dialog.accent.removeSaved(savedSwatch.modelData)
                        if (hadFocus)
                            dialog.focusSavedNear(at)
                    }
                }
            }
        }
    }

    footLeft: [
        DialogButton {
            kind: "ghost"
            icon: "reload"
            text: Texts.t("restoreDefault", Texts.lang)
            onClicked: dialog.accent.restoreDefault()
        }
    ]
}
