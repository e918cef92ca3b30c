import QtQuick
import Kumopad

// A square icon button with its tooltip. `on` fills it with the accent (a switch that is on);
// `danger` tints it in the danger colour while hovered; `flat` drops fill and border at rest.
// The tooltip text is also the accessible name unless `accessibleName` says otherwise. A hidden
// button is inert: screen readers do not see it and neither they nor the keyboard can press it.
Item {
    id: button

    property string icon
    property real iconSize: 18
    property string tooltip
    // The key that does the same, shown after the tooltip (e.g. "Ctrl+Shift+M").
    property string shortcut
    property string tooltipSide: "below"
    property string accessibleName: tooltip
    property bool on: false
    property bool checkable: false
    property bool danger: false
    property bool flat: false
    property real radius: Theme.radiusMedium
    readonly property bool hovered: area.containsMouse
    readonly property bool pressed: area.pressed
    readonly property bool live: visible && enabled

    signal clicked()

    implicitWidth: 40
    implicitHeight: 40
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: button.accessibleName
    Accessible.checkable: button.checkable
    Accessible.checked: button.on
    Accessible.ignored: !button.visible
    Accessible.onPressAction: if (button.live) button.clicked()
    Keys.onSpacePressed: if (button.live) button.clicked()
    Keys.onReturnPressed: if (button.live) button.clicked()

    Rectangle {
        id: face
        anchors.fill: parent
        radius: button.radius
        color: button.on ? (button.hovered ? Theme.accentEdge : Theme.accent)
               : button.danger && button.hovered ? Theme.mix(Theme.danger, 16, Theme.tintBase)
               : button.hovered ? Theme.surface2
               : button.flat ? "transparent" : Theme.surface
        border.width: button.flat || button.on ? 0 : 1
        border.color: Theme.hair
        scale: button.pressed ? 0.94 : 1

        Behavior on scale {
            enabled: !Store.reducedMotion
            NumberAnimation { duration: 90; easing.type: Easing.OutQuad }
        }
        Behavior on color {
            enabled: !Store.reducedMotion
            ColorAnimation { duration: 120 }
        }
    }

    Icon {
        anchors.centerIn: parent
        name: button.icon
        size: button.iconSize
        color: button.on ? Theme.onAccent
               : button.danger && button.hovered ? Theme.danger
               : button.hovered ? Theme.text : Theme.textDim
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        cursorShape: Qt.PointingHandCursor
        // A press puts the tooltip away until the pointer leaves, so it does not cover the menu
        // or panel the click opened.
        property bool tipDismissed: false
        onPressed: tipDismissed = true
        onContainsMouseChanged: if (!containsMouse) tipDismissed = false
        onClicked: button.clicked()
    }

    FocusRing {
        id: ring
        radius: button.radius + gap
    }

    UiTooltip {
        objectName: "tooltip"
        text: button.shortcut.length > 0 ? button.tooltip + "  \u00b7  " + button.shortcut
                                         : button.tooltip
        side: button.tooltipSide
        shown: (button.hovered && !area.tipDismissed) || ring.shown
    }
}
