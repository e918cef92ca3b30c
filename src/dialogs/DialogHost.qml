import QtQuick
import Kumopad

// The dialog layer: draws the dialog of the state's `dialog` request, centred with 24 px of
// padding, above every region of the view. The layer itself is transparent but takes every
// pointer event outside the dialog, so the view behind stays visible and cannot be used until
// the dialog closes. A dialog component has `required property var request` and a `closed()`
// signal; the icon editor also has `applied(string icon)`. A new request replaces the open
// dialog (its unapplied edits are dropped).
Item {
    id: dialogLayer

    readonly property DialogHostModel model: DialogHostModel {}
    property Item dialog: null

    visible: model.open

    function rebuild() {
        if (dialogLayer.dialog) {
            dialogLayer.dialog.destroy()
            dialogLayer.dialog = null
        }
        if (!dialogLayer.model.open) {
            KeyboardFocus.release(dialogLayer)
            return
        }
        // The window behind takes no key while the dialog is up; its opener gets the focus back.
        KeyboardFocus.trap(dialogLayer)
        const component = Qt.createComponent(dialogLayer.model.source)
        if (component.status !== Component.Ready) {
            console.warn("dialog did not load:", component.errorString())
            return
        }
        const created = component.createObject(slot, { request: dialogLayer.model.request })
        if (!created)
            return
        created.anchors.centerIn = slot
        created.closed.connect(dialogLayer.model.close)
        if (created.applied)
            created.applied.connect(dialogLayer.model.applyIcon)
        dialogLayer.dialog = created
        dialogLayer.focusFirstControl()
    }

    // A dialog opens with the focus on its first field or control: in its body, else in its
    // foot (a confirmation's first button), the head's × only when it has nothing else.
    function focusFirstControl() {
        const dialog = dialogLayer.dialog
        if (!dialog)
            return
        for (const name of ["dialogBody", "dialogFoot"]) {
            const part = dialogLayer.namedIn(dialog, name)
            if (part && KeyboardFocus.focusFirstIn(part))
                return
        }
        if (!KeyboardFocus.focusFirstIn(dialog))
            dialog.forceActiveFocus()
    }

    Connections {
        target: dialogLayer.model
        function onRequestChanged() {
            const wasOpen = dialogLayer.dialog !== null
            dialogLayer.rebuild()
            if (!wasOpen && dialogLayer.model.open && !Store.reducedMotion)
                fadeIn.restart()
        }
    }
    Component.onCompleted: rebuild()
    Component.onDestruction: KeyboardFocus.release(dialogLayer)

    // The visible item named `name` in `item`'s tree, or null.
    function namedIn(item: Item, name: string): Item {
        if (!item || !item.visible)
            return null
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = dialogLayer.namedIn(item.children[i], name)
            if (found)
                return found
        }
        return null
    }
    // Escape does what the dialog's × does.
    Keys.onEscapePressed: {
        const close = dialogLayer.namedIn(dialogLayer.dialog, "dialogClose")
        if (close)
            close.press()
        else if (dialogLayer.dialog)
            dialogLayer.dialog.closed()
    }

    NumberAnimation {
        id: fadeIn
        target: dialogLayer
        property: "opacity"
        from: 0
        to: 1
        duration: 180
        easing.type: Easing.OutCubic
    }

    // Presses, releases, wheel turns and hovers outside the dialog end here.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    Item {
        id: slot
        anchors.fill: parent
        anchors.margins: 24
    }
}
