pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kumopad
import Kumopad.Dialogs

// The conditions of one hotkey: each names a hotkey or combo and the state it must be in.
DialogFrame {
    id: root

    required property var request
    signal closed()

    title: Texts.t("conditions", Texts.lang)
    subtitle: Texts.t("conditionsSub", Texts.lang)
    onCloseClicked: root.closed()

    RuleEditorModel {
        id: rules
        request: root.request
    }

    EditorNote {
        objectName: "noRules"
        Layout.fillWidth: true
        visible: rules.conditions.count === 0
        icon: "check"
        text: Texts.t("noRules", Texts.lang)
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Repeater {
        model: rules.conditions
        delegate: RowLayout {
            id: row
            required property int index
            required property string targetValue
            required property string conditionState
            Layout.fillWidth: true
            spacing: 8

            EditorSelect {
                objectName: "conditionTarget"
                Layout.fillWidth: true
                options: rules.targetOptions
                value: row.targetValue
                placeholder: Texts.t("unassigned", Texts.lang)
                accessibleName: Texts.t("conditions", Texts.lang) + " " + (row.index + 1)
                onPicked: (v) => rules.setConditionTarget(row.index, v)
            }
            EditorSelect {
                objectName: "conditionState"
                Layout.preferredWidth: 132
                options: [
                    {value: "on", label: Texts.t("stateOn", Texts.lang)},
                    {value: "off", label: Texts.t("stateOff", Texts.lang)}
                ]
                value: row.conditionState
                accessibleName: Texts.t("stateOn", Texts.lang) + " / " + Texts.t("stateOff", Texts.lang)
                onPicked: (v) => rules.setConditionState(row.index, v)
            }
            UiIconButton {
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                radius: 8
                flat: true
                danger: true
                icon: "x"
                iconSize: 15
                tooltip: Texts.t("delete", Texts.lang)
                onClicked: rules.removeCondition(row.index)
            }
        }
    }

    DialogButton {
        objectName: "addCondition"
        icon: "plus"
        text: Texts.t("addCondition", Texts.lang)
        onClicked: rules.addCondition()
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
                rules.save()
                root.closed()
            }
        }
    ]
}
