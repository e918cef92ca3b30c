import QtQuick
import QtQuick.Templates as T
import Kumopad

// A one-line text field.
T.TextField {
    id: field

    implicitWidth: 200
    implicitHeight: 38
    leftPadding: 12
    rightPadding: 12
    verticalAlignment: TextInput.AlignVCenter
    color: Theme.text
    placeholderTextColor: Theme.textFaint
    selectionColor: Theme.accentSoft2
    selectedTextColor: Theme.text
    font.family: Theme.bodyFont
    font.pixelSize: 13
    selectByMouse: true
    opacity: enabled ? 1 : 0.5

    Accessible.role: Accessible.EditableText

    background: Rectangle {
        radius: Theme.radiusSmall
        color: field.activeFocus ? Theme.surface : Theme.surface2
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? Theme.accentEdge : Theme.hair
    }
}
