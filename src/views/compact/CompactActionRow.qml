pragma ComponentBehavior: Bound
import QtQuick
import Kumopad

// A combo or counted schedule on the compact actions page: icon, first word of the name and at
// the right a padlock, a check for an active combo or "×n" for a schedule. Schedule rows flash
// while running and for a while after they were started here.
Item {
    id: row

    required property int index
    required property string key
    required property string kind
    required property string name
    required property string shortName
    required property string icon
    required property bool active
    required property bool locked
    required property bool running
    required property string timesText
    required property string compactMark

    required property CompactModel compact
    required property ActionDragLayout layout
    property Item focusTarget: null

    readonly property bool flashing: kind === "schedule" && (running || compact.flashingId === key)
    readonly property bool on: kind === "combo" && active
    readonly property bool dragged: layout.dragIndex === index
    readonly property bool hovered: pointer.containsMouse && !layout.dragging
    readonly property point at: layout.position(index)

    x: at.x
    y: at.y
    z: dragged ? 10 : 0
    width: layout.cellWidth
    height: layout.cellHeight
    opacity: dragged ? 0.35 : 1
    transform: Translate { id: shift }

    Behavior on y {
        enabled: !row.dragged && !Store.reducedMotion
        NumberAnimation { duration: 160; easing.type: Easing.OutCubic }
    }

    Accessible.role: Accessible.Button
    Accessible.name: row.name
    Accessible.description: row.locked ? Texts.t("lock", Texts.lang) : ""
    Accessible.checkable: true
    Accessible.checked: row.on || row.flashing
    Accessible.onPressAction: row.compact.clickAction(row.key)
    activeFocusOnTab: true
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            if (!event.isAutoRepeat)
                row.compact.clickAction(row.key)
            event.accepted = true
        } else {
            event.accepted = KeyboardFocus.moveFocus(row, row.parent, event.key, event.modifiers)
        }
    }
    FocusRing {
        radius: Theme.radiusSmall + gap
        gap: 2
    }

    Shake { id: shake; shift: shift; reducedMotion: Store.reducedMotion }
    Connections {
        target: Store
        function onRefused(kind: string, id: string) {
            if (kind === row.kind && id === row.key)
                shake.run()
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: Theme.radiusSmall
        color: row.locked ? Theme.surfaceLocked
               : row.on ? Theme.accentSoft
               : row.hovered ? Theme.surface2 : Theme.surface
        border.width: shake.active ? 2 : 1
        border.color: shake.active ? Theme.danger
                      : row.on || row.flashing ? Theme.accentEdge : Theme.hair
    }
    // The flash: an accent wash that breathes while the schedule plays.
    Rectangle {
        id: wash
        anchors.fill: parent
        radius: Theme.radiusSmall
        color: Theme.accentSoft2
        visible: row.flashing
        opacity: Store.reducedMotion ? 1 : 0.35
        SequentialAnimation on opacity {
            running: row.flashing && !Store.reducedMotion
            loops: Animation.Infinite
            NumberAnimation { from: 0.35; to: 1; duration: 520; easing.type: Easing.InOutSine }
            NumberAnimation { from: 1; to: 0.35; duration: 520; easing.type: Easing.InOutSine }
        }
    }

    Rectangle {
        id: tile
        anchors.left: parent.left
        anchors.leftMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        width: 28
        height: 28
        radius: 8
        color: row.on || row.flashing ? Theme.accent : Theme.surface2
        opacity: row.locked ? 0.55 : 1
        Icon {
            anchors.centerIn: parent
            name: row.icon
            size: 16
            color: row.on || row.flashing ? Theme.onAccent : Theme.text
        }
    }
    Text {
        anchors.left: tile.right
        anchors.leftMargin: 10
        anchors.right: mark.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: row.shortName
        color: row.locked ? Theme.textDim : Theme.text
        font.family: Theme.bodyFont
        font.pixelSize: 13
        font.weight: Font.DemiBold
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
    Item {
        id: mark
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: row.compactMark === "times" ? timesLabel.implicitWidth : 22
        height: 22
        Icon {
            anchors.centerIn: parent
            visible: row.compactMark === "lock"
            name: "locked"
            size: 15
            color: Theme.textDim
        }
        Rectangle {
            anchors.fill: parent
            visible: row.compactMark === "check"
            radius: 11
            color: Theme.accent
            Icon {
                anchors.centerIn: parent
                name: "check"
                size: 12
                sw: 2.2
                color: Theme.onAccent
            }
        }
        Text {
            id: timesLabel
            anchors.verticalCenter: parent.verticalCenter
            visible: row.compactMark === "times"
            text: row.timesText
            color: Theme.textDim
            font.family: Theme.numberFont
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
    }

    ActionDragArea {
        id: pointer
        anchors.fill: parent
        layout: row.layout
        itemIndex: row.index
        focusTarget: row.focusTarget
        onActivated: row.compact.clickAction(row.key)
        onDropped: (from, to) => {
            const target = row.layout.keyAt(to)
            if (target.length > 0)
                row.compact.actions.reorder(row.key, target)
        }
    }
}
