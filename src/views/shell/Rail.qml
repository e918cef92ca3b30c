pragma ComponentBehavior: Bound
import QtQuick
import Kumopad

// The 74 px rail at the left edge. Its tools sit at the bottom under the "Tools" label: scan and
// the perma loop, each a main button with a settings button that appears above it while the
// pointer is over the pair.
Item {
    id: rail

    required property ShellController shell

    implicitWidth: 74

    component ToolPair: Item {
        id: pair

        property bool on: false
        property string icon
        property string label
        property string tooltip
        property string settingsTooltip
        // What the settings button does, for screen readers: its tooltip names the tool only.
        property string settingsName
        // Shown under the pointer, and while either button has the keyboard focus so that the
        // settings button can be reached from the main one.
        readonly property bool open: pairHover.hovered || settings.activeFocus || main.activeFocus
                                     || pair.returning
        // Opened by keyboard, the settings button stays until its dialog gives the focus back.
        property bool returning: false

        signal activated()
        signal settingsRequested()

        height: 28 + 4 + 60

        HoverHandler { id: pairHover }
        Connections {
            target: KeyboardFocus
            function onTrappedChanged() {
                if (!KeyboardFocus.trapped && pair.returning)
                    Qt.callLater(() => pair.returning = false)
            }
        }

        UiIconButton {
            id: settings
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            width: 34
            height: 28
            radius: Theme.radiusSmall
            icon: "sliders"
            iconSize: 15
            tooltip: pair.settingsTooltip
            accessibleName: pair.settingsName
            tooltipSide: "right"
            // Hidden and inert unless the pointer is over the pair.
            visible: opacity > 0
            enabled: pair.open
            opacity: pair.open ? 1 : 0
            Behavior on opacity {
                enabled: !Store.reducedMotion
                NumberAnimation { duration: 120 }
            }
            onClicked: {
                pair.returning = settings.activeFocus
                pair.settingsRequested()
                // Only a dialog that took the keyboard gives the focus back to it.
                Qt.callLater(() => { if (!KeyboardFocus.trapped) pair.returning = false })
            }
            onActiveFocusChanged: if (settings.activeFocus) pair.returning = false
            // By keyboard the settings button comes right after its main button (Tab), or
            // right before it (Shift+Tab from the main button).
            Keys.onTabPressed: {
                const next = main.nextItemInFocusChain(true)
                if (next)
                    next.forceActiveFocus(Qt.TabFocusReason)
            }
        }

        Item {
            id: main
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            width: 60
            height: 60
            activeFocusOnTab: true

            Accessible.role: Accessible.Button
            Accessible.name: pair.tooltip
            Accessible.checkable: true
            Accessible.checked: pair.on
            Accessible.onPressAction: pair.activated()
            Keys.onSpacePressed: pair.activated()
            Keys.onReturnPressed: pair.activated()
            Keys.onTabPressed: settings.forceActiveFocus(Qt.TabFocusReason)

            Rectangle {
                anchors.fill: parent
                radius: Theme.radiusMedium
                color: pair.on ? (mainArea.containsMouse ? Theme.accentEdge : Theme.accent)
                       : mainArea.containsMouse ? Theme.surface2 : Theme.surface
                border.width: pair.on ? 0 : 1
                border.color: Theme.hair
                scale: mainArea.pressed ? 0.95 : 1
                Behavior on scale {
                    enabled: !Store.reducedMotion
                    NumberAnimation { duration: 90 }
                }
            }
            Column {
                anchors.centerIn: parent
                spacing: 4
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: pair.icon
                    size: 20
                    color: pair.on ? Theme.onAccent : Theme.text
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(implicitWidth, 56)
                    horizontalAlignment: Text.AlignHCenter
                    text: pair.label
                    color: pair.on ? Theme.onAccent : Theme.textDim
                    font.family: Theme.bodyFont
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
            }
            MouseArea {
                id: mainArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: pair.activated()
            }
            FocusRing {
                id: mainRing
                radius: Theme.radiusMedium + gap
            }
            UiTooltip {
                text: pair.tooltip
                side: "right"
                shown: (mainArea.containsMouse && !mainArea.pressed) || mainRing.shown
            }
        }
    }

    Column {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 6

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, rail.width - 8)
            horizontalAlignment: Text.AlignHCenter
            text: Texts.t("tools", Texts.lang)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            color: Theme.textFaint
            font.family: Theme.bodyFont
            font.pixelSize: 11
            font.weight: Font.Bold
            font.letterSpacing: 0.4
            elide: Text.ElideRight
        }

        ToolPair {
            width: rail.width
            on: rail.shell.scanning
            icon: on ? "stop" : "play"
            label: on ? Texts.t("stopShort", Texts.lang) : Texts.t("scanShort", Texts.lang)
            tooltip: on ? Texts.t("scanStop", Texts.lang) : Texts.t("scanAll", Texts.lang)
            settingsTooltip: Texts.t("scanAll", Texts.lang)
            settingsName: Texts.t("scanTitle", Texts.lang)
            onActivated: rail.shell.scanClicked()
            onSettingsRequested: rail.shell.openScanSettings()
        }

        ToolPair {
            width: rail.width
            on: rail.shell.loopRunning
            icon: on ? "stop" : "reload"
            label: on ? Texts.t("loopingShort", Texts.lang) : Texts.t("timerShort", Texts.lang)
            tooltip: on ? Texts.t("stopLoop", Texts.lang) : Texts.t("permaTitle", Texts.lang)
            settingsTooltip: Texts.t("permaTitle", Texts.lang)
            settingsName: Texts.t("loopSettings", Texts.lang)
            onActivated: rail.shell.loopClicked()
            onSettingsRequested: rail.shell.openLoopEditor()
        }
    }
}
