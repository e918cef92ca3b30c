import QtQuick
import Kumopad
import Kumopad.Compact
import Kumopad.Deck
import Kumopad.Dialogs
import Kumopad.Live

// The root view of the main window: the full window (frame, window bar, top bar with the
// avatar, rail and the three columns) or the compact view, the layers above them (dialogs,
// menus, resize handles) and the mode switch between the two views.
Item {
    id: root

    readonly property ShellController controller: ShellController {}
    readonly property bool compact: controller.compactShown
    readonly property bool maximized: controller.maximized
    // Transparent margin around the frame: none when maximized or compact.
    readonly property real margin: compact || maximized ? 0 : 16
    readonly property real frameRadius: maximized ? 0 : 26

    // The avatar circle, placed so that the frame's top and left edges cut it.
    readonly property real avatarSize: 187
    readonly property point avatarAt: Qt.point(-36, -44)
    readonly property real barHeight: 36
    readonly property real topBarHeight: 116
    readonly property real railWidth: 74
    readonly property real asideWidth: 264
    readonly property real actionsWidth: 276
    readonly property real gap: 18

    // A view that plays the mode switch's exit and entrance (opacity, scale, vertical slide).
    component ModeView: Item {
        property real slide: 0
        transformOrigin: Item.Center
        transform: Translate { y: slide }
    }

    function restView(view: Item) {
        view.opacity = 1
        view.scale = 1
        view.slide = 0
    }

    function playPhase() {
        exitAnimation.stop()
        entranceAnimation.stop()
        const shown = root.compact ? compactView : fullView
        switch (controller.phase) {
        case ShellController.Out:
            exitAnimation.view = shown
            exitAnimation.start()
            break
        case ShellController.In:
            root.restView(fullView)
            root.restView(compactView)
            entranceAnimation.view = shown
            entranceAnimation.start()
            break
        default:
            root.restView(fullView)
            root.restView(compactView)
        }
    }

    Connections {
        target: root.controller
        function onPhaseChanged() { root.playPhase() }
    }

    // The window's own keys (listed in the README): search, the mode switch (the compact view
    // has the way back) and reset all (in the live card and the compact view).
    Shortcut {
        sequences: [KeyboardFocus.searchSequence, "/"]
        enabled: !root.compact && !KeyboardFocus.trapped
        onActivated: topBar.focusSearch()
    }
    Shortcut {
        sequence: KeyboardFocus.compactSequence
        enabled: !root.compact && !KeyboardFocus.trapped
        onActivated: root.controller.openCompact()
    }
    // After the mode switch the focus starts at the first control of the view that came.
    function focusView(view: Item) {
        if (view.visible && !KeyboardFocus.trapped && !KeyboardFocus.focusFirstIn(view)
                && view === compactView)
            KeyboardFocus.focusFirstIn(compactOverlay)
    }

    ParallelAnimation {
        id: exitAnimation
        property Item view: fullView
        NumberAnimation {
            target: exitAnimation.view; property: "opacity"; from: 1; to: 0
            duration: root.controller.exitMs; easing.type: Easing.InCubic
        }
        NumberAnimation {
            target: exitAnimation.view; property: "scale"; from: 1; to: 0.955
            duration: root.controller.exitMs; easing.type: Easing.InCubic
        }
        NumberAnimation {
            target: exitAnimation.view; property: "slide"; from: 0; to: 8
            duration: root.controller.exitMs; easing.type: Easing.InCubic
        }
    }
    ParallelAnimation {
        id: entranceAnimation
        property Item view: fullView
        NumberAnimation {
            target: entranceAnimation.view; property: "opacity"; from: 0; to: 1
            duration: root.controller.entranceMs; easing.type: Easing.OutCubic
        }
        NumberAnimation {
            target: entranceAnimation.view; property: "scale"; from: 1.035; to: 1
            duration: root.controller.entranceMs; easing.type: Easing.OutCubic
        }
        NumberAnimation {
            target: entranceAnimation.view; property: "slide"; from: -10; to: 0
            duration: root.controller.entranceMs; easing.type: Easing.OutCubic
        }
    }

    ModeView {
        id: fullView
        anchors.fill: parent
        visible: !root.compact
        onVisibleChanged: if (visible) Qt.callLater(root.focusView, fullView)
        // The leaving view takes no input.
        enabled: root.controller.phase !== ShellController.Out || root.compact

        UiShadow {
            anchors.fill: parent
            visible: root.margin > 0
            inset: root.margin
            radius: root.frameRadius
            layers: Theme.windowShadow
        }

        Rectangle {
            id: frame
            objectName: "frame"
            anchors.fill: parent
            anchors.margins: root.margin
            radius: root.frameRadius
            color: Theme.background
            clip: true

            WindowBar {
                id: windowBar
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                height: root.barHeight
                shell: root.controller
            }

            TopBar {
                id: topBar
                anchors.left: parent.left
                anchors.right: parent.right
                y: root.barHeight
                height: root.topBarHeight
                shell: root.controller
                view: root
                textLeft: root.avatarAt.x + root.avatarSize + 20
            }

            Item {
                id: body
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: topBar.bottom
                anchors.bottom: parent.bottom
                anchors.bottomMargin: root.gap

                LiveAside {
                    id: aside
                    x: root.railWidth
                    width: root.asideWidth
                    height: parent.height
                }
                HotkeyPanel {
                    id: middle
                    x: aside.x + aside.width + root.gap
                    width: actions.x - root.gap - x
                    height: parent.height
                }
                ActionsColumn {
                    id: actions
                    x: parent.width - root.gap - width
                    width: root.actionsWidth
                    height: parent.height
                }
                // Last in the Tab order, after the actions column.
                Rail {
                    id: rail
                    anchors.left: parent.left
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    width: root.railWidth
                    shell: root.controller
                }
            }

            // The avatar over the window bar, cut by the frame's top and left edges; its slot
            // follows the frame's rounded corner.
            Item {
                id: avatarSlot
                width: root.avatarAt.x + root.avatarSize
                height: root.avatarAt.y + root.avatarSize
                clip: true
                // Rectangular clip only with the software renderer, which draws no meshes.
                layer.enabled: root.frameRadius > 0 && GraphicsInfo.api !== GraphicsInfo.Software
                layer.smooth: true
                layer.effect: UiRoundedClip {
                    radius: 0
                    topLeftRadius: root.frameRadius
                }

                Avatar {
                    x: root.avatarAt.x
                    y: root.avatarAt.y
                    width: root.avatarSize
                    height: root.avatarSize
                }
            }
        }

        // The frame's hairline, above the content so the cut avatar keeps a clean edge.
        Rectangle {
            anchors.fill: frame
            visible: !root.maximized
            radius: root.frameRadius
            color: "transparent"
            border.width: 1
            border.color: Theme.hair
        }
    }

    Component {
        id: compactComponent
        CompactView { overlay: compactOverlay }
    }

    ModeView {
        id: compactView
        objectName: "compactLayer"
        anchors.fill: parent
        visible: root.compact
        onVisibleChanged: if (visible) Qt.callLater(root.focusView, compactView)
        enabled: root.controller.phase !== ShellController.Out || !root.compact

        // Created when the compact mode is shown, gone when the full window returns.
        Loader {
            anchors.fill: parent
            active: root.compact
            sourceComponent: compactComponent
        }
    }

    DialogHost {
        anchors.fill: parent
    }
    // The compact view's floating button, above the dialog layer; it follows the view's mode
    // switch animation.
    Item {
        id: compactOverlay
        objectName: "compactOverlay"
        anchors.fill: parent
        visible: compactView.visible
        enabled: compactView.enabled
        opacity: compactView.opacity
        scale: compactView.scale
        transformOrigin: Item.Center
        transform: Translate { y: compactView.slide }
    }
    ContextMenu {
        anchors.fill: parent
    }
    GearMenu {
        anchors.fill: parent
    }

    ResizeHandles {
        anchors.fill: parent
        visible: !root.compact
        margin: root.margin
        shell: root.controller
    }
}
