import QtQuick
import Kumopad

// The compact mode's round floating button. A press with any button starts what may become a
// drag of the whole window (the model decides after 14 physical pixels); a press that does not
// move is a click: one click toggles the panel after 220 ms, a double click returns to the full
// window.
Item {
    id: button

    required property CompactModel model

    width: 60
    height: 60

    Accessible.role: Accessible.Button
    Accessible.name: button.model.open ? Texts.t("close", Texts.lang) : button.model.modelTitle
    Accessible.description: Texts.compactHint(Texts.lang)
    Accessible.onPressAction: button.model.clickButton()

    UiShadow {
        anchors.fill: parent
        anchors.margins: -40
        inset: 40
        radius: 30
        layers: Theme.floatingShadow
    }
    Item {
        anchors.fill: parent
        scale: area.pressed && !button.model.dragging ? 0.96 : 1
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
            badge: button.model.activeCount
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
        cursorShape: button.model.dragging ? Qt.ClosedHandCursor : Qt.PointingHandCursor
        onPressed: button.model.pressButton()
        onPositionChanged: button.model.moveButton()
        onReleased: button.model.releaseButton()
        onCanceled: button.model.releaseButton()
        onContainsMouseChanged: button.model.hovered = containsMouse
    }
}
