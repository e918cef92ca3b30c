pragma ComponentBehavior: Bound
import QtQuick
import Kumopad
import Kumopad.Dialogs

// The gear menu of the top bar: language switch, theme colour, the bindings switch, export,
// import, clearing the current model's settings and feedback. Its edges sit on the anchor the
// top bar passed; a press outside the card closes it and still reaches what lies below.
Item {
    id: gearLayer

    readonly property GearMenuModel model: GearMenuModel {}
    readonly property var anchor: model.anchor

    visible: model.open

    Connections {
        target: gearLayer.model
        function onAnchorChanged() {
            if (!gearLayer.model.open) {
                KeyboardFocus.release(gearLayer)
                return
            }
            KeyboardFocus.trap(gearLayer)
            panelLoader.active = true
            panelLoader.item.pop()
            Qt.callLater(panelLoader.item.focusFirst)
        }
    }
    // Escape closes the menu; the focus returns to the menu button.
    Keys.onEscapePressed: gearLayer.model.close()
    Component.onDestruction: KeyboardFocus.release(gearLayer)
    onVisibleChanged: if (!visible) KeyboardFocus.release(gearLayer)

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: mouse => {
            gearLayer.model.close()
            mouse.accepted = false
        }
    }

    // The card is made when the menu first opens and kept.
    Loader {
        id: panelLoader
        active: false
        Component.onCompleted: setSource("GearMenuPanel.qml", { gearLayer: gearLayer })
    }
}
