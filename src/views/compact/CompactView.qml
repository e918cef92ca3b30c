pragma ComponentBehavior: Bound
import QtQuick
import Kumopad

// The compact mode's view: on a fully transparent window only the round floating button shows;
// a click opens the panel (greeting card, hotkeys and actions pages) beside it, a double click
// returns to the full window. Everything is decided by the CompactModel, which lives exactly as
// long as this view.
Item {
    id: view

    readonly property CompactModel model: CompactModel {}
    // Where the floating button is drawn when it must lie above the window's dialog layer
    // (the shell's layer for it); the view itself otherwise.
    property Item overlay: null
    readonly property real alpha: model.panelOpacity / 100
    readonly property color cardFill: Qt.rgba(Theme.surface.r, Theme.surface.g, Theme.surface.b,
                                              view.alpha)

    // Back to the full window and reset all, from anywhere in the compact view; Escape closes
    // the panel and leaves the focus on the floating button.
    Shortcut {
        sequence: KeyboardFocus.compactSequence
        enabled: view.visible && !KeyboardFocus.trapped
        onActivated: view.model.expand()
    }
    Shortcut {
        sequence: KeyboardFocus.resetSequence
        enabled: view.visible && !KeyboardFocus.trapped
        onActivated: view.model.resetAll()
    }
    function closePanel(): bool {
        if (!view.model.open)
            return false
        view.model.closePanel()
        floatingButton.forceActiveFocus(Qt.OtherFocusReason)
        return true
    }
    Keys.onEscapePressed: (event) => { event.accepted = view.closePanel() }

    // A press anywhere outside the cards and the button closes the panel.
    MouseArea {
        anchors.fill: parent
        enabled: view.model.open
        acceptedButtons: Qt.AllButtons
        onPressed: view.model.closePanel()
    }
    // So does the window losing focus.
    Connections {
        target: view.Window.window
        function onActiveChanged() {
            if (view.Window.window && !view.Window.window.active)
                view.model.closePanel()
        }
    }

    Item {
        id: area
        objectName: "compactPanel"
        readonly property rect box: view.model.dock.panelArea(view.width, view.height)
        x: box.x
        y: box.y
        width: box.width
        height: box.height
        enabled: view.model.open
        visible: opacity > 0
        opacity: view.model.open ? 1 : 0
        transform: Translate {
            y: view.model.open ? 0 : (view.model.dock.up ? 6 : -6)
            Behavior on y {
                enabled: !Store.reducedMotion
                NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
            }
        }
        Behavior on opacity {
            enabled: !Store.reducedMotion
            NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
        }

        Column {
            width: parent.width
            y: view.model.dock.up ? parent.height - height : 0
            spacing: 8
            CompactGreeting {
                width: parent.width
                model: view.model
                fill: view.cardFill
            }
            CompactPanel {
                width: parent.width
                model: view.model
                fill: view.cardFill
                pageHeight: view.model.pageHeight(view.height)
            }
        }
    }

    // Above the dialog layer, so it stays usable by pointer and keyboard while a dialog is up.
    CompactFloatingButton {
        id: floatingButton
        objectName: "compactButton"
        parent: view.overlay ? view.overlay : view
        onEscapePressed: view.closePanel()
        Component.onCompleted: KeyboardFocus.setAboveLayers(floatingButton, true)
        Component.onDestruction: KeyboardFocus.setAboveLayers(floatingButton, false)
        x: view.model.dock.buttonPos.x
        y: view.model.dock.buttonPos.y
        visible: !view.model.dock.repositioning
        model: view.model
    }

    // The double-click hint beside the floating button.
    Rectangle {
        id: hint
        readonly property point at: view.model.dock.hintPosition(width, height, view.width)
        visible: view.model.hintVisible
        x: at.x
        y: at.y
        width: hintText.implicitWidth + 24
        height: 30
        radius: 10
        color: Theme.invert
        Text {
            id: hintText
            anchors.centerIn: parent
            text: Texts.compactHint(Texts.lang)
            color: Theme.onInvert
            font.family: Theme.bodyFont
            font.pixelSize: 12
            font.weight: Font.Medium
        }
    }
}
