pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kumopad
import Kumopad.Dialogs

// The step list of the schedule and perma-loop editors: a header with the count (and
// `headerExtra` at its right), one row per step that can be dragged by its handle (or moved
// with the arrow keys on the handle), and the two add buttons.
ColumnLayout {
    id: editor

    required property StepListModel steps
    default property alias headerExtra: extra.data

    spacing: 10

    readonly property var actionOptions: [
        {value: "hotkey", label: Texts.t("stHotkey", Texts.lang)},
        {value: "combo", label: Texts.t("stCombo", Texts.lang)},
        {value: "schedule", label: Texts.t("stSchedule", Texts.lang)}
    ]
    readonly property var unitOptions: [
        {value: "s", label: Texts.t("unitSec", Texts.lang)},
        {value: "m", label: Texts.t("unitMin", Texts.lang)},
        {value: "h", label: Texts.t("unitHour", Texts.lang)}
    ]
    function modeLabel(mode) {
        return mode === "set on" ? Texts.t("stSetOn", Texts.lang)
             : mode === "set off" ? Texts.t("stSetOff", Texts.lang)
             : Texts.t("toggle", Texts.lang)
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        EditorLabel {
            Layout.fillWidth: true
            text: Texts.labelWithCount("stepsN", editor.steps.count, Texts.lang)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Row {
            id: extra
            Layout.alignment: Qt.AlignVCenter | Qt.AlignRight
            spacing: 6
        }
    }

    ListView {
        id: list
        objectName: "stepList"
        Layout.fillWidth: true
        Layout.preferredHeight: contentHeight
        visible: count > 0
        interactive: false
        spacing: 6
        model: editor.steps

        displaced: Transition {
            enabled: !Store.reducedMotion
            NumberAnimation { property: "y"; duration: 140; easing.type: Easing.OutCubic }
        }

        delegate: Item {
            id: slot

            required property int index
            required property int uid
            required property int position
            required property string action
            required property string target
            required property string stepMode
            required property real delay
            required property string unit
            required property bool isGap

            width: list.width
            height: 48

            DropArea {
                anchors.fill: parent
                onEntered: (drag) => {
                    const from = drag.source.slotIndex
                    if (from !== undefined && from !== slot.index)
                        editor.steps.move(from, slot.index)
                }
            }

            Rectangle {
                id: card
                readonly property int slotIndex: slot.index
                readonly property bool held: handleArea.drag.active

                width: slot.width
                height: slot.height
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.verticalCenter: parent.verticalCenter
                radius: Theme.radiusMedium
                color: held ? Theme.surface : Theme.surface2
                border.width: 1
                border.color: held ? Theme.hairStrong : Theme.hair
                z: held ? 10 : 0

                Drag.active: held
                Drag.source: card
                Drag.hotSpot.x: width / 2
                Drag.hotSpot.y: height / 2

                states: State {
                    when: card.held
                    ParentChange { target: card; parent: list }
                    AnchorChanges {
                        target: card
                        anchors.horizontalCenter: undefined
                        anchors.verticalCenter: undefined
                    }
                }

                UiShadow {
                    anchors.fill: parent
                    anchors.margins: -inset
                    z: -1
                    inset: 40
                    visible: card.held
                    radius: card.radius
                    layers: Theme.floatingShadow
                }

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 6
                    anchors.rightMargin: 4
                    spacing: 4

                    Text {
                        Layout.preferredWidth: 14
                        horizontalAlignment: Text.AlignHCenter
                        text: slot.position
                        color: Theme.textFaint
                        font.family: Theme.numberFont
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                    }

                    Item {
                        id: handle
                        objectName: "stepHandle"
                        Layout.preferredWidth: 18
                        Layout.fillHeight: true
                        activeFocusOnTab: true

                        Accessible.role: Accessible.Button
                        Accessible.name: Texts.t("stepsN", Texts.lang) + " " + slot.position
                        Keys.onUpPressed: editor.steps.move(slot.index, slot.index - 1)
                        Keys.onDownPressed: editor.steps.move(slot.index, slot.index + 1)

                        Rectangle {
                            anchors.centerIn: parent
                            width: 18
                            height: 30
                            radius: 6
                            color: handleArea.containsMouse || card.held ? Theme.hair
                                                                          : "transparent"
                            border.width: handle.activeFocus ? 2 : 0
                            border.color: Theme.accentEdge
                        }
                        Icon {
                            anchors.centerIn: parent
                            name: "drag"
                            size: 16
                            color: card.held ? Theme.text : Theme.textFaint
                        }
                        MouseArea {
                            id: handleArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: card.held ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                            drag.target: card
                            drag.axis: Drag.YAxis
                            drag.minimumY: 0
                            drag.maximumY: list.height - card.height
                        }
                    }

                    // Gap: clock, label, number of units, unit.
                    RowLayout {
                        visible: slot.isGap
                        Layout.fillWidth: true
                        spacing: 8
                        Icon {
                            name: "o-clock"
                            size: 16
                            color: Theme.textDim
                        }
                        Text {
                            Layout.fillWidth: true
                            text: Texts.t("stGap", Texts.lang)
                            color: Theme.text
                            font.family: Theme.bodyFont
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                        }
                        EditorNumberField {
                            objectName: "gapDelay"
                            Layout.preferredWidth: 72
                            implicitHeight: 34
                            horizontalAlignment: TextInput.AlignRight
                            value: slot.delay
                            commit: (text) => editor.steps.commitDelay(slot.index, text)
                            Accessible.name: Texts.t("stGap", Texts.lang)
                        }
                        EditorSelect {
                            Layout.preferredWidth: 88
                            implicitHeight: 34
                            options: editor.unitOptions
                            value: slot.unit
                            accessibleName: Texts.t("stGap", Texts.lang)
                            onPicked: (v) => editor.steps.setUnit(slot.index, v)
                        }
                    }

                    // Hotkey, combo or cycle: kind, target, state.
                    RowLayout {
                        visible: !slot.isGap
                        Layout.fillWidth: true
                        spacing: 6
                        EditorSelect {
                            objectName: "stepAction"
                            Layout.preferredWidth: 84
                            implicitHeight: 34
                            options: editor.actionOptions
                            value: slot.action
                            accessibleName: Texts.t("typeLabel", Texts.lang)
                            onPicked: (v) => editor.steps.setAction(slot.index, v)
                        }
                        EditorSelect {
                            objectName: "stepTarget"
                            Layout.fillWidth: true
                            Layout.minimumWidth: 60
                            implicitHeight: 34
                            options: {
                                editor.steps.optionsRevision
                                return editor.steps.targets(slot.action)
                            }
                            value: slot.target
                            placeholder: Texts.t("unassigned", Texts.lang)
                            accessibleName: Texts.t("nameLabel", Texts.lang)
                            onPicked: (v) => editor.steps.setTarget(slot.index, v)
                        }
                        EditorSelect {
                            objectName: "stepMode"
                            Layout.preferredWidth: 100
                            implicitHeight: 34
                            // Combo and cycle steps keep a mode but do not use it.
                            opacity: slot.action === "hotkey" ? 1 : 0.6
                            options: {
                                slot.stepMode
                                return editor.steps.modeChoices(slot.index).map(
                                    (m) => ({value: m, label: editor.modeLabel(m)}))
                            }
                            value: slot.stepMode === "set on" || slot.stepMode === "set off"
                                   ? slot.stepMode : "toggle"
                            accessibleName: Texts.t("stSetOn", Texts.lang) + " / "
                                            + Texts.t("stSetOff", Texts.lang)
                            onPicked: (v) => editor.steps.setMode(slot.index, v)
                        }
                    }

                    UiIconButton {
                        Layout.preferredWidth: 26
                        Layout.preferredHeight: 28
                        radius: 8
                        flat: true
                        danger: true
                        icon: "x"
                        iconSize: 14
                        tooltip: Texts.t("delete", Texts.lang)
                        onClicked: editor.steps.remove(slot.index)
                    }
                }
            }
        }
    }

    Row {
        Layout.fillWidth: true
        spacing: 8
        DialogButton {
            objectName: "addStep"
            icon: "plus"
            text: Texts.t("addStep", Texts.lang)
            onClicked: editor.steps.addStep()
        }
        DialogButton {
            objectName: "addGap"
            icon: "o-clock"
            text: Texts.t("addGap", Texts.lang)
            onClicked: editor.steps.addGap()
        }
    }
}
