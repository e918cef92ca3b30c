pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kumopad
import Kumopad.Dialogs

// Creates a cycle or changes one: name, play count and steps. There is no Cancel: the close
// button discards.
DialogFrame {
    id: root

    required property var request
    signal closed()

    title: schedule.isNew ? Texts.t("newSched", Texts.lang) : Texts.t("editSched", Texts.lang)
    subtitle: Texts.t("schedSub", Texts.lang)
    onCloseClicked: root.closed()

    ScheduleEditorModel {
        id: schedule
        request: root.request
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            EditorLabel { text: Texts.t("nameLabel", Texts.lang) }
            EditorTextField {
                objectName: "scheduleName"
                Layout.fillWidth: true
                text: schedule.name
                focus: true
                Accessible.name: Texts.t("nameLabel", Texts.lang)
                onTextEdited: schedule.name = text
            }
        }
        ColumnLayout {
            Layout.preferredWidth: 150
            spacing: 6
            EditorLabel {
                Layout.fillWidth: true
                text: Texts.t("playCount", Texts.lang)
            }
            EditorNumberField {
                objectName: "playCount"
                Layout.fillWidth: true
                value: schedule.playCount
                commit: (text) => schedule.commitPlayCount(text)
                onTyped: (text) => schedule.typedPlayCount(text)
                Accessible.name: Texts.t("playCount", Texts.lang)
            }
        }
    }

    StepListEditor {
        Layout.fillWidth: true
        steps: schedule.steps
    }

    footRight: [
        DialogButton {
            objectName: "save"
            kind: "main"
            text: Texts.t("saveSched", Texts.lang)
            onClicked: {
                root.forceActiveFocus() // a field being edited stores its value first
                schedule.save()
                root.closed()
            }
        }
    ]
}
