pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kumopad
import Kumopad.Dialogs

// Creates a combo or changes one: name, icon (or an uploaded picture), how the members are
// chosen and the members. Works on a copy until Save.
DialogFrame {
    id: root

    required property var request
    signal closed()

    wide: true
    title: Texts.t("editCombo", Texts.lang)
    subtitle: Texts.t("comboSub", Texts.lang)
    onCloseClicked: root.closed()

    ComboEditorModel {
        id: combo
        request: root.request
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 6
        EditorLabel { text: Texts.t("nameLabel", Texts.lang) }
        EditorTextField {
            id: nameField
            objectName: "comboName"
            Layout.fillWidth: true
            text: combo.name
            focus: true
            Accessible.name: Texts.t("nameLabel", Texts.lang)
            onTextEdited: combo.name = text
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 6
        EditorLabel { text: Texts.t("iconLabel", Texts.lang) }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 4 * 40 + 12
            radius: Theme.radiusMedium
            color: Theme.surface2
            border.width: 1
            border.color: Theme.hair

            GridView {
                id: iconGrid
                objectName: "iconGrid"
                anchors.fill: parent
                anchors.margins: 6
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                readonly property int columns: Math.max(1, Math.floor(width / 40))
                cellWidth: Math.floor(width / columns)
                cellHeight: 40
                // The upload cell first, then the picker's icons in its order.
                model: [""].concat(IconSet.picker)
                // The current icon in view from the start.
                Component.onCompleted: {
                    const at = IconSet.isImage(combo.icon) ? 0 : IconSet.picker.indexOf(combo.icon) + 1
                    positionViewAtIndex(Math.max(0, at), GridView.Contain)
                }

                delegate: Item {
                    id: cell
                    required property string modelData
                    required property int index
                    readonly property bool upload: index === 0
                    readonly property bool current: upload ? IconSet.isImage(combo.icon)
                                                           : modelData === combo.icon
                    width: iconGrid.cellWidth
                    height: iconGrid.cellHeight
                    activeFocusOnTab: cell.current

                    Accessible.role: Accessible.RadioButton
                    Accessible.name: upload ? Texts.t("uploadPng", Texts.lang)
                                           : IconSet.words(modelData, Texts.lang)
                    Accessible.checkable: true
                    Accessible.checked: current
                    Accessible.onPressAction: cell.choose()
                    Keys.onSpacePressed: cell.choose()
                    Keys.onReturnPressed: cell.choose()
                    // The arrows move through the icons and choose the one they reach.
                    objectName: "comboIconCell"
                    Keys.onPressed: (event) => {
                        event.accepted = KeyboardFocus.moveFocus(cell, cell.parent, event.key,
                                                                 event.modifiers)
                    }
                    onActiveFocusChanged: {
                        if (cell.activeFocus && KeyboardFocus.keyboardDriven && !cell.current
                                && !cell.upload)
                            cell.choose()
                    }

                    function choose() {
                        if (upload)
                            combo.upload()
                        else
                            combo.icon = modelData
                    }

                    Rectangle {
                        anchors.centerIn: parent
                        width: 36
                        height: 36
                        radius: Theme.radiusSmall
                        color: cell.current ? Theme.accentSoft
                               : cellArea.containsMouse ? Theme.surface : "transparent"
                        border.width: cell.current ? 2 : (cell.upload ? 1 : 0)
                        border.color: cell.current ? Theme.accentEdge : Theme.hairStrong
                        FocusRing {
                            target: cell
                            radius: Theme.radiusSmall + gap
                        }
                    }
                    Icon {
                        anchors.centerIn: parent
                        name: cell.upload ? (IconSet.isImage(combo.icon) ? combo.icon : "upload")
                                          : cell.modelData
                        size: cell.upload && IconSet.isImage(combo.icon) ? 28 : 20
                        color: cell.current ? Theme.accentText
                                            : Theme.textDim
                    }
                    MouseArea {
                        id: cellArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: cell.choose()
                    }
                    UiTooltip {
                        text: Texts.t("uploadPng", Texts.lang)
                        shown: cell.upload && cellArea.containsMouse
                    }
                }
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 6
        EditorLabel { text: Texts.t("typeLabel", Texts.lang) }
        EditorSegments {
            objectName: "comboType"
            Layout.preferredWidth: 280
            accessibleName: Texts.t("typeLabel", Texts.lang)
            options: [
                {value: "toggle", label: Texts.t("toggle", Texts.lang)},
                {value: "snapshot", label: Texts.t("snapshot", Texts.lang)}
            ]
            value: combo.mode
            onChosen: (v) => v === "snapshot" ? combo.chooseSnapshot() : combo.chooseToggle()
        }
        Text {
            objectName: "snapshotHint"
            Layout.fillWidth: true
            visible: combo.mode === "snapshot"
            text: Texts.t("snapshotCaptured", Texts.lang) + " · " + combo.members.length
            color: Theme.textDim
            font.family: Theme.bodyFont
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 8
        EditorLabel {
            text: Texts.labelWithCount("keysCount", combo.members.length, Texts.lang)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        EditorTabs {
            Layout.fillWidth: true
            tabs: combo.tabs
            current: combo.tab
            onPicked: (id) => combo.tab = id
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(48, Math.min(members.contentHeight + 8, 6 * 42 + 8))
            radius: Theme.radiusMedium
            color: "transparent"
            border.width: 1
            border.color: Theme.hair

            ListView {
                id: members
                objectName: "comboMembers"
                anchors.fill: parent
                anchors.margins: 4
                clip: true
                spacing: 2
                boundsBehavior: Flickable.StopAtBounds
                model: combo.entries
                delegate: EditorPickRow {
                    required property string hotkeyId
                    required property string name
                    required label
                    required icon
                    required keyText
                    required member
                    width: members.width
                    fullName: name
                    onToggled: combo.toggleMember(hotkeyId)
                }
            }
            Text {
                anchors.centerIn: parent
                visible: members.count === 0
                text: "—"
                color: Theme.textFaint
                font.pixelSize: 13
            }
        }
    }

    footRight: [
        DialogButton {
            objectName: "cancel"
            text: Texts.t("cancel", Texts.lang)
            onClicked: root.closed()
        },
        DialogButton {
            objectName: "save"
            kind: "main"
            text: Texts.t("saveCombo", Texts.lang)
            onClicked: {
                root.forceActiveFocus() // a field being edited stores its value first
                combo.save()
                root.closed()
            }
        }
    ]
}
