import QtQuick
import Kumopad

// A number field. While it has the focus it keeps exactly what the user types and reports each
// edit (`typed`); when it loses the focus (or Return is pressed) `commit(text)` decides the
// value, which the field then shows. Otherwise it shows `value`.
EditorTextField {
    id: field

    property real value
    property var commit: null
    signal typed(string text)

    function show() { text = String(value) }

    implicitWidth: 96
    inputMethodHints: Qt.ImhFormattedNumbersOnly
    Accessible.role: Accessible.SpinBox

    Component.onCompleted: show()
    onValueChanged: if (!activeFocus) show()
    onTextEdited: typed(text)
    onAccepted: finish()
    onActiveFocusChanged: activeFocus ? selectAll() : finish()

    function finish() {
        text = String(commit ? commit(text) : value)
    }
}
