import QtQuick
import Kumopad

// The compact mode's round floating button. A press with any button starts what may become a
// drag of the whole window (the model decides after 14 physical pixels); a press that does not
// move is a click: one click toggles the panel after 220 ms, a double click returns to the full
// window.
Item {
    id: button

    required property CompactModel model

    // Escape on the button: the view closes the panel (the button may be drawn outside it).
    signal escapePressed()

    width: 60
    height: 60

    Accessible.role: Accessible.Button
    Accessible.name: button.model.open ? Texts.t("close", Texts.lang) : button.model.card.modelTitle
    Accessible.description: Texts.compactHint(Texts.lang)
    Accessible.onPressAction: button.model.clickButton()
    // Enter and Space open or close the panel; Ctrl+Shift+M returns to the full window.
    activeFocusOnTab: true
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            if (!event.isAutoRepeat)
                button.model.clickButton()
            event.accepted = true
        } else if (event.key === Qt.Key_Escape && button.model.open) {
            button.escapePressed()
            event.accepted = true
        }
    }

    FocusRing {
        radius: width / 2
    }
    UiTooltip {
        text: Texts.compactHint(Texts.lang) + "  \u00b7  " + KeyboardFocus.compactShortcut
        side: "below"
        shown: button.activeFocus && KeyboardFocus.keyboardDriven && !button.model.open
    }

    UiShadow {
        anchors.fill: parent
        anchors.margins: -40
        inset: 40
        radius: 30
        layers: Theme.floatingShadow
    }
    Item {
        anchors.fill: parent
        scale: area.pressed && !button.model.dock.dragging ? 0.96 : 1
        Behavior on scale {
            enabled: !Store.reducedMotion
            NumberAnimation { duration: 90 }
        }

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: button.model.open ? Theme.invert : Theme.surface
        }
        CompactAvatar {
            anchors.fill: parent
            visible: !button.model.open
            model: button.model
            diameter: 60
            badge: button.model.card.activeCount
        }
        // A thin ring keeps a light picture apart from a light desktop.
        Rectangle {
            anchors.fill: parent
            visible: !button.model.open
            radius: width / 2
            color: "transparent"
            border.width: area.containsMouse ? 2 : 1
            border.color: area.containsMouse ? Theme.accentEdge : Theme.hairStrong
        }
        Icon {
            anchors.centerIn: parent
            visible: button.model.open
            name: "x"
            size: 22
            sw: 2
            color: Theme.onInvert
        }
    }

    MouseArea {
        id: area
        objectName: "compactButtonArea"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        preventStealing: true
        cursorShape: button.model.dock.dragging ? Qt.ClosedHandCursor : Qt.PointingHandCursor
        onPressed: button.model.dock.press()
        onPositionChanged: button.model.dock.move()
        onReleased: button.model.dock.release()
        onCanceled: button.model.dock.release()
        onContainsMouseChanged: button.model.hovered = containsMouse
    }
}
