pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kumopad
import Kumopad.Dialogs

// The cooldown and auto-revert dialogs of one hotkey: one number of seconds (0 = off).
DialogFrame {
    id: root

    required property var request
    signal closed()

    readonly property bool cooldown: rules.kind !== "autorevert"

    title: cooldown ? Texts.t("cooldownTitle", Texts.lang) : Texts.t("autoRevertTitle", Texts.lang)
    subtitle: cooldown ? Texts.t("cooldownSub", Texts.lang) : Texts.t("autoRevertSub", Texts.lang)
    onCloseClicked: root.closed()

    RuleEditorModel {
        id: rules
        request: root.request
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 6
        EditorLabel { text: Texts.t("secondsLabel", Texts.lang) }
        EditorNumberField {
            objectName: "seconds"
            Layout.preferredWidth: 160
            value: rules.seconds
            focus: true
            commit: (text) => rules.commitSeconds(text)
            onTyped: (text) => rules.typedSeconds(text)
            Accessible.name: Texts.t("secondsLabel", Texts.lang)
        }
    }

    footLeft: [
        DialogButton {
            objectName: "resetRules"
            text: Texts.t("resetRules", Texts.lang)
            onClicked: {
                rules.resetRules()
                root.closed()
            }
        }
    ]
    footRight: [
        DialogButton {
            objectName: "cancel"
            text: Texts.t("cancel", Texts.lang)
            onClicked: root.closed()
        },
        DialogButton {
            objectName: "save"
            kind: "main"
            text: Texts.t("save", Texts.lang)
            onClicked: {
                root.forceActiveFocus() // a field being edited stores its value first
                rules.save()
                root.closed()
            }
        }
    ]
}
