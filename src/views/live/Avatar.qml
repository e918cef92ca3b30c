pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Kumopad

// The current model's avatar: a round picture the user chooses, zooms and pans, or the model's
// own icon, or a smiling placeholder. The change chip and the zoom slider appear while the
// pointer is over it. The shell may cut the circle at the frame's edges, so the controls sit
// in its lower right part.
Item {
    id: root
    objectName: "avatar"

    readonly property AvatarModel avatar: AvatarModel {}
    readonly property real diameter: Math.min(width, height)
    readonly property bool hovered: hover.hovered || root.avatar.choosing
    // The keyboard reaches the controls through the avatar: they show while it or they have
    // the focus.
    readonly property bool keyFocus: root.activeFocus || chip.activeFocus || zoom.activeFocus
    readonly property bool controlsShown: root.hovered || zoom.pressed || root.avatar.panning
                                          || root.keyFocus
    // Where the controls are centred, as fractions of the circle.
    property real controlsX: 0.59
    property real chipY: 0.64
    property real sliderY: 0.81

    implicitWidth: avatar.circle
    implicitHeight: avatar.circle

    Accessible.role: Accessible.Graphic
    Accessible.name: Store.currentModelName
    activeFocusOnTab: true

    FocusRing {
        radius: width / 2
        gap: -3
    }

    HoverHandler {
        id: hover
    }

    // A thin ring in the surface colour keeps the picture apart from the bars behind it.
    Rectangle {
        id: ring
        anchors.centerIn: parent
        width: root.diameter
        height: root.diameter
        radius: width / 2
        color: Theme.surface
        border.width: 1
        border.color: Theme.hair
    }

    Rectangle {
        id: disc
        anchors.centerIn: parent
        width: root.diameter - 8
        height: width
        radius: width / 2
        color: Theme.accentSoft

        Icon {
            anchors.centerIn: parent
            visible: !picture.hasPicture
            name: "f-smile"
            size: root.avatar.placeholderFace * disc.width / (root.avatar.circle - 8)
            sw: 1.4
            color: Theme.accentDeep
        }

        AvatarPicture {
            id: picture
            objectName: "avatarPicture"
            anchors.fill: parent
            source: root.avatar.picture
            zoom: root.avatar.scale
            offsetX: root.avatar.offsetX
            offsetY: root.avatar.offsetY
        }

        // Pan: only the record's own picture moves; presses on the controls never get here.
        MouseArea {
            id: panArea
            anchors.fill: parent
            enabled: root.avatar.ownPicture
            acceptedButtons: Qt.LeftButton
            cursorShape: !enabled ? Qt.ArrowCursor
                         : pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
            onPressed: (mouse) => {
                const p = mapToItem(root, mouse.x, mouse.y)
                mouse.accepted = root.avatar.beginPan(Qt.point(p.x, p.y))
            }
            onPositionChanged: (mouse) => {
                const p = mapToItem(root, mouse.x, mouse.y)
                root.avatar.movePan(Qt.point(p.x, p.y))
            }
            onReleased: root.avatar.endPan()
            onCanceled: root.avatar.endPan()
        }
    }

    Component.onDestruction: root.avatar.endPan()

    Item {
        id: controls
        anchors.fill: parent
        opacity: root.controlsShown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity {
            enabled: !Store.reducedMotion
            NumberAnimation { duration: 140; easing.type: Easing.OutCubic }
        }

        // The change chip.
        Rectangle {
            id: chip
            objectName: "avatarChange"
            // Without a model there is nothing to give a picture to.
            visible: root.avatar.hasModel
            x: Math.round(root.width * root.controlsX - width / 2)
            y: Math.round(root.height * root.chipY - height / 2)
            width: chipRow.implicitWidth + 20
            height: 28
            radius: 14
            color: chipArea.containsMouse ? Theme.invert : Theme.mix(Theme.invert, 82, Theme.surface)
            border.width: 0
            activeFocusOnTab: true
            Keys.onSpacePressed: root.avatar.choosePicture()
            Keys.onReturnPressed: root.avatar.choosePicture()
            FocusRing {
                radius: height / 2 + gap
                gap: 2
            }
            scale: chipArea.pressed ? 0.95 : 1
            Behavior on scale {
                enabled: !Store.reducedMotion
                NumberAnimation { duration: 90 }
            }

            Accessible.role: Accessible.Button
            Accessible.name: Texts.t("avatarChange", Texts.lang)
            Accessible.onPressAction: root.avatar.choosePicture()

            Row {
                id: chipRow
                anchors.centerIn: parent
                spacing: 6
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "camera"
                    size: 14
                    color: Theme.onInvert
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: Texts.t("avatarChange", Texts.lang)
                    color: Theme.onInvert
                    font.family: Theme.bodyFont
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                }
            }

            MouseArea {
                id: chipArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.avatar.choosePicture()
            }
        }

        // The zoom slider, only while the record's own picture is shown.
        Slider {
            id: zoom
            objectName: "avatarZoom"
            visible: root.avatar.ownPicture
            x: Math.round(root.width * root.controlsX - width / 2)
            y: Math.round(root.height * root.sliderY - height / 2)
            width: 100
            height: 20
            padding: 0
            from: root.avatar.minScale
            to: root.avatar.maxScale
            stepSize: root.avatar.scaleStep
            snapMode: Slider.SnapAlways
            value: root.avatar.scale
            onMoved: root.avatar.setZoom(value)

            Accessible.name: "\u00d7" + root.avatar.scale.toFixed(2)
            // The arrows zoom, as a slider does.
            activeFocusOnTab: true
            FocusRing {
                radius: height / 2 + gap
                gap: 2
            }

            background: Rectangle {
                x: zoom.leftPadding
                y: zoom.topPadding + (zoom.availableHeight - height) / 2
                width: zoom.availableWidth
                height: 20
                radius: 10
                color: Theme.mix(Theme.invert, 82, Theme.surface)

                Rectangle {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 20
                    height: 3
                    radius: 1.5
                    color: Theme.mix(Theme.onInvert, 30, Theme.invert)

                    Rectangle {
                        width: zoom.visualPosition * parent.width
                        height: parent.height
                        radius: parent.radius
                        color: Theme.accent
                    }
                }
            }
            handle: Rectangle {
                x: zoom.leftPadding + 10 + zoom.visualPosition * (zoom.availableWidth - 20)
                   - width / 2
                y: zoom.topPadding + (zoom.availableHeight - height) / 2
                width: 12
                height: 12
                radius: 6
                color: Theme.accent
                border.width: 2
                border.color: Theme.onInvert
                scale: zoom.pressed ? 1.15 : 1
                Behavior on scale {
                    enabled: !Store.reducedMotion
                    NumberAnimation { duration: 90 }
                }
            }
        }
    }
}
