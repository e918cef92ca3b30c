import QtQuick
import Kumopad

// An icon button with its tooltip. `on` fills it with the accent (a switch that is on);
// `danger` tints it in the danger colour while hovered; `flat` drops fill and border at rest.
// `small` is the round button inside a tile, a row or the panel's heads: no border, no press
// bounce, its colours from fill/hoverFill/iconColor/hoverColor, a small tip above after a rest,
// created only while it shows (a deck holds hundreds of these). The tooltip text is also the
// accessible name unless `accessibleName` says otherwise. A hidden button is inert: screen
// readers do not see it and neither they nor the keyboard can press it. `clicked` carries the
// place of the click inside the button (its centre from the keyboard or a screen reader).
Item {
    id: button

    property string icon
    property bool small: false
    property real iconSize: small ? 14 : 18
    property string tooltip
    // The key that does the same, shown after the tooltip (e.g. "Ctrl+Shift+M").
    property string shortcut
    property string tooltipSide: small ? "above" : "below"
    property string accessibleName: tooltip
    property bool on: false
    property bool checkable: false
    property bool danger: false
    property bool flat: false
    // A stop of the Tab chain (the buttons inside tiles are not: the tile is).
    property bool focusable: !small
    property real radius: small ? Math.min(width, height) / 2 : Theme.radiusMedium
    property color fill: small || flat ? "transparent" : Theme.surface
    property color hoverFill: small ? Theme.hair
                              : danger ? Theme.mix(Theme.danger, 16, Theme.tintBase)
                              : Theme.surface2
    property color iconColor: Theme.textDim
    property color hoverColor: danger ? Theme.danger : Theme.text
    readonly property bool hovered: area.containsMouse
    readonly property bool pressed: area.pressed
    readonly property bool live: visible && enabled

    signal clicked(real x, real y)

    function press() {
        if (button.live)
            button.clicked(button.width / 2, button.height / 2)
    }

    implicitWidth: small ? 22 : 40
    implicitHeight: small ? 22 : 40
    activeFocusOnTab: button.focusable

    Accessible.role: Accessible.Button
    Accessible.name: button.accessibleName
    Accessible.checkable: button.checkable
    Accessible.checked: button.on
    Accessible.ignored: !button.visible
    Accessible.onPressAction: button.press()
    Keys.onSpacePressed: (event) => {
        event.accepted = button.focusable
        if (button.focusable)
            button.press()
    }
    Keys.onReturnPressed: (event) => {
        event.accepted = button.focusable
        if (button.focusable)
            button.press()
    }

    Rectangle {
        id: face
        anchors.fill: parent
        radius: button.radius
        color: button.on ? (button.hovered ? Theme.accentEdge : Theme.accent)
               : button.hovered ? button.hoverFill : button.fill
        border.width: button.flat || button.on || button.small ? 0 : 1
        border.color: Theme.hair
        scale: button.pressed && !button.small ? 0.94 : 1

        Behavior on scale {
            enabled: !Store.reducedMotion && !button.small
            NumberAnimation { duration: 90; easing.type: Easing.OutQuad }
        }
        Behavior on color {
            enabled: !Store.reducedMotion && !button.small
            ColorAnimation { duration: 120 }
        }
    }

    Icon {
        anchors.centerIn: parent
        name: button.icon
        size: button.iconSize
        color: button.on ? Theme.onAccent : button.hovered ? button.hoverColor : button.iconColor
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: button.small
        acceptedButtons: Qt.LeftButton
        cursorShape: Qt.PointingHandCursor
        // A press puts the tooltip away until the pointer leaves, so it does not cover the menu
        // or panel the click opened.
        property bool tipDismissed: false
        onPressed: tipDismissed = true
        onContainsMouseChanged: if (!containsMouse) tipDismissed = false
        onClicked: (mouse) => button.clicked(mouse.x, mouse.y)
    }

    FocusRing {
        id: ring
        radius: button.small ? Math.min(width, height) / 2 : button.radius + gap
    }

    // The tip is made the first time it shows (a window has dozens of buttons) and kept, so
    // its fade-out plays when it goes; a small one goes with its fade-less exit.
    Loader {
        id: tipLoader
        readonly property bool tipShown: (button.hovered && !area.tipDismissed) || ring.shown
        property bool wanted: false
        onTipShownChanged: if (tipShown) wanted = true
        anchors.fill: parent
        active: button.tooltip.length > 0 && (tipShown || (wanted && !button.small))
        sourceComponent: Item {
            UiTooltip {
                objectName: "tooltip"
                text: button.shortcut.length > 0 ? button.tooltip + "  \u00b7  " + button.shortcut
                                                 : button.tooltip
                side: button.tooltipSide
                small: button.small
                rest: button.small ? 350 : 0
                shown: tipLoader.tipShown
            }
        }
    }
}
