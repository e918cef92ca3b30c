import QtQuick
import Kumopad

// One colour of the accent dialog: a square filled with `colour`, 2 px hairline border, radius
// 14. The one equal to the current accent is marked with a text-coloured border, a light inner
// ring and a check in the colour the contrast rule gives. `removable` adds the delete badge in
// the top-right corner, shown while the pointer is over the colour or the colour has the
// keyboard focus; Delete (or Backspace) on the focused colour does what the badge does.
Item {
    id: swatch

    property string colour
    property string name
    property bool marked: false
    property bool removable: false
    readonly property bool hovered: area.containsMouse || badgeArea.containsMouse

    signal chosen()
    signal removed()

    implicitWidth: 48
    implicitHeight: width
    activeFocusOnTab: true

    Accessible.role: Accessible.RadioButton
    Accessible.name: swatch.name
    Accessible.checkable: true
    Accessible.checked: swatch.marked
    Accessible.onPressAction: swatch.chosen()
    // The Delete key does what the badge does: the description says so.
    Accessible.description: swatch.removable ? Texts.t("deleteLabel", Texts.lang) + " (Del)" : ""
    Keys.onSpacePressed: swatch.chosen()
    Keys.onReturnPressed: swatch.chosen()
    Keys.onPressed: (event) => {
        if (swatch.removable && !event.isAutoRepeat && event.modifiers === Qt.NoModifier
                && (event.key === Qt.Key_Delete || event.key === Qt.Key_Backspace)) {
            event.accepted = true
            swatch.removed()
        }
    }

    FocusRing {
        radius: 14 + gap
    }

    Rectangle {
        id: face
        anchors.fill: parent
        radius: 14
        color: swatch.colour
        border.width: 2
        border.color: swatch.marked ? Theme.text : Theme.hair
        scale: area.pressed ? 0.95 : swatch.hovered && !swatch.marked ? 1.04 : 1
        Behavior on scale {
            enabled: !Store.reducedMotion
            NumberAnimation { duration: 110; easing.type: Easing.OutCubic }
        }

        // The inner light ring of the marked colour.
        Rectangle {
            visible: swatch.marked
            anchors.fill: parent
            anchors.margins: 2
            radius: 12
            color: "transparent"
            border.width: 2
            border.color: "#ffffff"
        }
        Icon {
            visible: swatch.marked
            anchors.centerIn: parent
            name: "check"
            size: 20
            sw: 2.6
            color: Theme.onAccentColour(swatch.colour)
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: swatch.chosen()
    }

    UiTooltip {
        text: swatch.name
        shown: area.containsMouse && !area.pressed
    }

    // Delete badge of a saved colour.
    Rectangle {
        id: badge
        objectName: "swatchDelete"
        visible: swatch.removable && (swatch.hovered || swatch.activeFocus)
        width: 18
        height: 18
        radius: 9
        x: parent.width - width / 2 - 4
        y: -height / 2 + 4
        color: badgeArea.containsMouse ? Theme.danger : Theme.invert
        border.width: 1.5
        border.color: Theme.surface
        Accessible.role: Accessible.Button
        Accessible.name: Texts.t("deleteLabel", Texts.lang) + " " + swatch.name
        Accessible.onPressAction: swatch.removed()

        Icon {
            anchors.centerIn: parent
            name: "x"
            size: 11
            sw: 2.2
            color: badgeArea.containsMouse ? "#ffffff" : Theme.onInvert
        }
        MouseArea {
            id: badgeArea
            anchors.fill: parent
            anchors.margins: -3
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: swatch.removed()
        }
        UiTooltip {
            text: Texts.t("deleteLabel", Texts.lang)
            shown: badgeArea.containsMouse
        }
    }
}
