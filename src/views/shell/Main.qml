import QtQuick
import Kumopad

// The main window. The host makes it frameless and transparent, sizes and shows it; the shell
// draws the frame and everything inside it.
Window {
    id: root

    visible: false
    color: "transparent"
    title: "Kumopad"

    WindowShell {
        anchors.fill: parent
    }
}
