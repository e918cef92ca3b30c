import QtQuick
import QtQuick.Layouts
import Kumopad

// Asks before a combo or a schedule is deleted; nothing else asks again.
DialogFrame {
    id: dialog

    required property var request
    signal closed()

    readonly property var target: request && request.target ? request.target : ({})
    readonly property DialogActions actions: DialogActions {}

    title: Texts.t("confirmDelete", Texts.lang)
    subtitle: Texts.t("cannotUndo", Texts.lang)
    onCloseClicked: dialog.closed()

    DialogWarning {
        objectName: "deleteQuestion"
        tone: "danger"
        text: Texts.deleteQuestion(dialog.target.name || "", Texts.lang)
    }

    footRight: [
        DialogButton {
            kind: "ghost"
            text: Texts.t("cancel", Texts.lang)
            onClicked: dialog.closed()
        },
        DialogButton {
            objectName: "confirmDeleteButton"
            kind: "danger"
            icon: "trash"
            text: Texts.t("deleteLabel", Texts.lang)
            onClicked: {
                dialog.actions.deleteTarget(dialog.request.kind || "", dialog.target.id || "")
                dialog.closed()
            }
        }
    ]
}
