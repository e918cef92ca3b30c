pragma ComponentBehavior: Bound
import QtQuick
import Kumopad

// The 36 px bar along the window's top. The whole bar moves the window and a double click
// toggles maximize; the three window controls at its right end are not part of the handle.
Item {
    id: bar

    required property ShellController shell

    implicitHeight: 36

    // The move starts only once the pointer has travelled past the drag threshold, so a double
    // click reaches us as two clicks instead of being swallowed by the window system's move.
    DragHandler {
        target: null
        acceptedButtons: Qt.LeftButton
        grabPermissions: PointerHandler.CanTakeOverFromAnything
        onActiveChanged: if (active) bar.shell.startMove()
    }
    TapHandler {
        acceptedButtons: Qt.LeftButton
        gesturePolicy: TapHandler.DragThreshold
        onDoubleTapped: bar.shell.toggleMaximize()
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3

        UiIconButton {
            width: 28
            height: 22
            radius: 7
            flat: true
            icon: "minus"
            iconSize: 14
            tooltip: Texts.t("winMin", Texts.lang)
            onClicked: bar.shell.minimize()
        }
        UiIconButton {
            width: 28
            height: 22
            radius: 7
            flat: true
            icon: "sq"
            iconSize: 12
            tooltip: Texts.t("winMax", Texts.lang)
            onClicked: bar.shell.toggleMaximize()
        }
        UiIconButton {
            width: 28
            height: 22
            radius: 7
            flat: true
            danger: true
            icon: "x"
            iconSize: 14
            tooltip: Texts.t("winClose", Texts.lang)
            onClicked: bar.shell.close()
        }
    }
}
