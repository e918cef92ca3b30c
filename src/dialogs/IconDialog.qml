pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import Kumopad

// The icon editor of one hotkey: a preview, the upload cell and every icon the pickers offer.
// Apply hands the selection (even when unchanged) back to the dialog host, which stores it.
DialogFrame {
    id: dialog

    required property var request
    signal closed()
    signal applied(string icon)

    readonly property IconEditorModel editor: IconEditorModel { request: dialog.request }
    readonly property real gap: 7
    readonly property int columns: Math.max(1, Math.floor((grid.width + gap) / (42 + gap)))
    readonly property real cell: (grid.width - (columns - 1) * gap) / columns

    title: Texts.t("editIcon", Texts.lang)
    wide: true
    onCloseClicked: dialog.closed()

    RowLayout {
        Layout.fillWidth: true
        spacing: 14

        Rectangle {
            objectName: "iconPreview"
            implicitWidth: 54
            implicitHeight: 54
            radius: 16
            color: Theme.accentSoft
            Icon {
                anchors.centerIn: parent
                name: dialog.editor.selected
                size: 30
                color: Theme.accentDeep
            }
        }
        Text {
            Layout.fillWidth: true
            text: dialog.editor.hotkeyName
            color: Theme.text
            font.family: Theme.headingFont
            font.weight: 800
            font.pixelSize: 18
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
    }

    Grid {
        id: grid
        objectName: "iconGrid"
        Layout.fillWidth: true
        columns: dialog.columns
        spacing: dialog.gap

        // First cell: upload a picture of one's own.
        Item {
            id: upload
            objectName: "uploadCell"
            width: dialog.cell
            height: dialog.cell
            readonly property bool hovered: uploadArea.containsMouse
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: Texts.t("uploadPng", Texts.lang)
            Accessible.checkable: true
            Accessible.checked: dialog.editor.pictureSelected
            Accessible.onPressAction: dialog.editor.upload()
            Keys.onSpacePressed: dialog.editor.upload()
            Keys.onReturnPressed: dialog.editor.upload()

            Rectangle {
                anchors.fill: parent
                radius: 11
                color: dialog.editor.pictureSelected ? Theme.accent
                       : upload.hovered ? Theme.accentSoft : "transparent"
                transform: Translate { y: upload.hovered ? -1 : 0 }
            }
            Shape {
                anchors.fill: parent
                visible: !dialog.editor.pictureSelected
                transform: Translate { y: upload.hovered ? -1 : 0 }
                ShapePath {
                    readonly property real r: 11
                    readonly property real i: 0.75 // half the stroke, inside the cell
                    strokeWidth: 1.5
                    strokeColor: upload.activeFocus ? Theme.accentEdge : Theme.textFaint
                    fillColor: "transparent"
                    strokeStyle: ShapePath.DashLine
                    dashPattern: [3, 2.5]
                    startX: r; startY: i
                    PathLine { x: upload.width - 11; y: 0.75 }
                    PathArc { x: upload.width - 0.75; y: 11; radiusX: 10.25; radiusY: 10.25 }
                    PathLine { x: upload.width - 0.75; y: upload.height - 11 }
                    PathArc { x: upload.width - 11; y: upload.height - 0.75; radiusX: 10.25; radiusY: 10.25 }
                    PathLine { x: 11; y: upload.height - 0.75 }
                    PathArc { x: 0.75; y: upload.height - 11; radiusX: 10.25; radiusY: 10.25 }
                    PathLine { x: 0.75; y: 11 }
                    PathArc { x: 11; y: 0.75; radiusX: 10.25; radiusY: 10.25 }
                }
            }
            Icon {
                anchors.centerIn: parent
                name: dialog.editor.pictureSelected ? dialog.editor.selected : "upload"
                size: dialog.editor.pictureSelected ? 26 : 18
                color: upload.hovered ? Theme.text : Theme.textDim
            }
            MouseArea {
                id: uploadArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: dialog.editor.upload()
            }
            UiTooltip {
                text: Texts.t("uploadPng", Texts.lang)
                shown: uploadArea.containsMouse && !uploadArea.pressed
            }
        }

        Repeater {
            model: dialog.editor.icons
            Item {
                id: cellItem
                required property string modelData
                required property int index
                readonly property bool selected: dialog.editor.selected === modelData
                readonly property bool hovered: cellArea.containsMouse
                width: dialog.cell
                height: dialog.cell
                // The grid is one stop of the Tab chain, at the chosen icon; the arrows, Home/End
                // and Page Up/Down move and choose.
                objectName: "iconCell"
                activeFocusOnTab: cellItem.selected
                                  || (cellItem.index === 0
                                      && dialog.editor.icons.indexOf(dialog.editor.selected) < 0)
                Keys.onPressed: (event) => {
                    event.accepted = KeyboardFocus.moveFocus(cellItem, cellItem.parent, event.key,
                                                             event.modifiers, dialog.cell * 4)
                }
                onActiveFocusChanged: {
                    if (cellItem.activeFocus && KeyboardFocus.keyboardDriven && !cellItem.selected)
                        dialog.editor.selected = cellItem.modelData
                }
                Accessible.role: Accessible.RadioButton
                Accessible.name: IconSet.words(modelData, Texts.lang)
                Accessible.checkable: true
                Accessible.checked: selected
                Accessible.onPressAction: dialog.editor.selected = modelData
                Keys.onSpacePressed: dialog.editor.selected = modelData
                Keys.onReturnPressed: dialog.editor.selected = modelData

                Rectangle {
                    anchors.fill: parent
                    radius: 11
                    color: cellItem.selected ? Theme.accent
                           : cellItem.hovered ? Theme.accentSoft : Theme.surface2
                    border.width: 0
                    FocusRing {
                        target: cellItem
                        radius: 11 + gap
                        gap: 2
                    }
                    transform: Translate { y: cellItem.hovered && !cellItem.selected ? -1 : 0 }

                    Icon {
                        anchors.centerIn: parent
                        name: cellItem.modelData
                        size: 22
                        sw: 1.6
                        color: cellItem.selected ? Theme.onAccent
                               : cellItem.hovered ? Theme.accentText : Theme.textDim
                    }
                }
                MouseArea {
                    id: cellArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: dialog.editor.selected = cellItem.modelData
                }
            }
        }
    }

    footRight: [
        DialogButton {
            kind: "ghost"
            text: Texts.t("cancel", Texts.lang)
            onClicked: dialog.closed()
        },
        DialogButton {
            objectName: "applyIconButton"
            kind: "main"
            text: Texts.t("apply", Texts.lang)
            onClicked: dialog.applied(dialog.editor.selected)
        }
    ]
}
