pragma ComponentBehavior: Bound
import QtQuick
import Kumopad
import Kumopad.Dialogs

// The context menu of a hotkey, pin card, combo or schedule. It covers the view while open:
// a press anywhere outside the card closes it and still reaches what lies below (so a
// right-click on another item opens that item's menu at once). Entries and placement come from
// ContextMenuModel.
Item {
    id: ctxLayer

    readonly property ContextMenuModel model: ContextMenuModel {}

    visible: model.open

    function place() {
        const p = ctxLayer.model.place(panel.width, panel.height, ctxLayer.width, ctxLayer.height)
        panel.x = Math.round(p.x)
        panel.y = Math.round(p.y)
    }

    Connections {
        target: ctxLayer.model
        function onRequestChanged() {
            if (!ctxLayer.model.open) {
                KeyboardFocus.release(ctxLayer)
                return
            }
            KeyboardFocus.trap(ctxLayer)
            ctxLayer.place()
            panel.pop()
            Qt.callLater(panel.focusFirst)
        }
    }
    // Escape closes the menu; the focus returns to the item it was opened for.
    Keys.onEscapePressed: ctxLayer.model.close()
    Component.onDestruction: KeyboardFocus.release(ctxLayer)
    onVisibleChanged: if (!visible) KeyboardFocus.release(ctxLayer)
    onWidthChanged: if (model.open) place()
    onHeightChanged: if (model.open) place()

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: mouse => {
            ctxLayer.model.close()
            mouse.accepted = false
        }
    }

    MenuPanel {
        id: panel
        objectName: "contextMenuPanel"
        menuWidth: 220
        onHeightChanged: if (ctxLayer.model.open) ctxLayer.place()

        Repeater {
            model: ctxLayer.model.entries
            MenuRow {
                required property var modelData
                entry: modelData
                onActivated: id => ctxLayer.model.activate(id)
            }
        }
    }
}
