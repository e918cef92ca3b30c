import QtQuick
import QtQuick.Layouts
import Kumopad

// Clears the settings kept for the current model, then restarts the interface so the deck is
// built again from VTube Studio and the model file.
DialogFrame {
    id: dialog

    required property var request
    signal closed()

    readonly property DialogActions actions: DialogActions {}

    title: Texts.t("clearAll", Texts.lang)
    subtitle: Texts.t("clearAllSub", Texts.lang)
    onCloseClicked: dialog.closed()

    DialogWarning {
        tone: "danger"
        text: Texts.t("clearAllNote", Texts.lang)
    }

    footRight: [
        DialogButton {
            kind: "ghost"
            text: Texts.t("cancel", Texts.lang)
            onClicked: dialog.closed()
        },
        DialogButton {
            objectName: "confirmClearButton"
            kind: "danger"
            text: Texts.t("confirmClear", Texts.lang)
            // The restart closes the dialog with everything else.
            onClicked: dialog.actions.clearCurrentModel()
        }
    ]
}
