pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kumopad
import Kumopad.Dialogs

// The steps of the current model's continuous loop. Saving applies them at once to a running
// loop; a loop saved without steps stops.
DialogFrame {
    id: root

    required property var request
    signal closed()

    title: Texts.t("permaTitle", Texts.lang)
    subtitle: Texts.t("permaSub", Texts.lang)
    onCloseClicked: root.closed()

    PermaLoopEditorModel { id: loop }

    StepListEditor {
        id: stepList
        Layout.fillWidth: true
        steps: loop.steps

        Row {
            objectName: "loopSummary"
            visible: loop.steps.count > 0
            spacing: 4
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.countWithUnit(loop.steps.count, "stepUnit", Texts.lang) + " · "
                      + loop.steps.durationText + " ·"
                color: Theme.textDim
                font.family: Theme.bodyFont
                font.pixelSize: 12
                font.weight: Font.Medium
            }
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "reload"
                size: 13
                color: Theme.accentText
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.t("loopTag", Texts.lang)
                color: Theme.text
                font.family: Theme.bodyFont
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
        }
    }

    footLeft: [
        DialogButton {
            objectName: "resetSteps"
            visible: loop.steps.count > 0
            text: Texts.t("resetSteps", Texts.lang)
            onClicked: loop.resetSteps()
        }
    ]
    footRight: [
        DialogButton {
            objectName: "save"
            kind: "main"
            text: Texts.t("saveSched", Texts.lang)
            onClicked: {
                root.forceActiveFocus() // a field being edited stores its value first
                loop.save()
                root.closed()
            }
        }
    ]
}
