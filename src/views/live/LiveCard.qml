pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Kumopad

// The live status card: how many buttons are on, and the button that resets everything. A reset
// washes the card with light, sweeps a bright band across it and flips it to its back face
// ("Reset complete") and back; the timeline comes from LiveStatusModel.
Item {
    id: card

    readonly property LiveStatusModel live: LiveStatusModel {
        reducedMotion: Store.reducedMotion
    }
    // The lightest colour of the theme, for the wash and the band.
    readonly property color bright: Theme.dark ? Theme.text : Theme.surface
    readonly property real padding: 20

    // Taller by the notice line while changes cannot be saved.
    implicitHeight: 216 + (live.cannotSave ? 24 : 0)

    function fade(c: color, a: real): color {
        return Qt.rgba(c.r, c.g, c.b, a)
    }

    function popIn() {
        if (Store.reducedMotion) {
            number.scale = 1
            number.opacity = 1
            return
        }
        pop.restart()
    }

    Component.onCompleted: card.popIn()

    Connections {
        target: card.live
        function onResetCountChanged() {
            card.popIn()
            if (card.live.effectActive)
                effect.restart()
        }
        function onEffectActiveChanged() {
            if (card.live.effectActive)
                effect.restart()
            else
                effect.stop()
        }
        function onFlipChanged() {
            if (!card.live.backFace && front.wasHidden) {
                front.wasHidden = false
                card.popIn()
            } else if (card.live.backFace) {
                front.wasHidden = true
            }
        }
    }

    Item {
        id: face
        anchors.fill: parent

        transform: Rotation {
            origin.x: face.width / 2
            origin.y: face.height / 2
            axis.x: 0
            axis.y: 1
            axis.z: 0
            angle: card.live.angle
            Behavior on angle {
                enabled: !Store.reducedMotion
                NumberAnimation { duration: card.live.turnMs; easing.type: Easing.InOutCubic }
            }
        }

        UiShadow {
            anchors.fill: parent
            radius: Theme.radiusLarge
            layers: Theme.softShadow
        }

        Rectangle {
            id: surface
            anchors.fill: parent
            radius: Theme.radiusLarge
            color: Theme.surface
            border.width: 1
            border.color: Theme.hair
        }

        // Front face.
        Item {
            id: front
            property bool wasHidden: false
            anchors.fill: parent
            anchors.margins: card.padding
            visible: !card.live.backFace

            Row {
                id: heading
                spacing: 8
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 8
                    height: 8
                    radius: 4
                    color: card.live.activeCount > 0 ? Theme.accentMark : Theme.hairStrong
                    border.width: 2
                    border.color: card.live.activeCount > 0 ? Theme.accentSoft2 : "transparent"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: Texts.t("liveStatus", Texts.lang)
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    color: Theme.textDim
                    font.family: Theme.bodyFont
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.4
                }
            }

            Text {
                id: number
                objectName: "liveCount"
                anchors.top: heading.bottom
                anchors.topMargin: 8
                anchors.left: parent.left
                text: card.live.activeCount
                color: Theme.text
                font.family: Theme.numberFont
                font.pixelSize: 56
                font.weight: Font.Bold
                transformOrigin: Item.BottomLeft
                Accessible.role: Accessible.StaticText
                Accessible.name: Texts.countWithUnit(card.live.activeCount, "btnsActive", Texts.lang)

                ParallelAnimation {
                    id: pop
                    NumberAnimation {
                        target: number; property: "scale"; from: 0.72; to: 1
                        duration: 420; easing.type: Easing.OutBack; easing.overshoot: 2.2
                    }
                    NumberAnimation {
                        target: number; property: "opacity"; from: 0; to: 1
                        duration: 180; easing.type: Easing.OutQuad
                    }
                }
            }

            Text {
                id: unit
                anchors.top: number.bottom
                anchors.topMargin: -4
                anchors.left: parent.left
                anchors.right: parent.right
                text: Texts.t("btnsActive", Texts.lang)
                color: Theme.textDim
                font.family: Theme.bodyFont
                font.pixelSize: 13
                elide: Text.ElideRight
                Accessible.ignored: true
            }

            // Shown while changes cannot reach the disk (a full disk, a read-only folder).
            Row {
                id: saveNotice
                objectName: "liveSaveNotice"
                anchors.top: unit.bottom
                anchors.topMargin: 6
                anchors.left: parent.left
                spacing: 5
                visible: card.live.cannotSave
                Accessible.role: Accessible.AlertMessage
                Accessible.name: noticeText.text
                Accessible.ignored: !visible
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "warn"
                    size: 13
                    color: noticeText.color
                }
                Text {
                    id: noticeText
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, front.width - 18)
                    text: Texts.t("cannotSave", Texts.lang)
                    color: Theme.dark ? Theme.warn : Theme.warnDeep
                    font.family: Theme.bodyFont
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }
            }

            LiveResetButton {
                objectName: "liveReset"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                onClicked: card.live.resetAll()
            }
            Shortcut {
                sequence: KeyboardFocus.resetSequence
                enabled: card.visible && !KeyboardFocus.trapped
                onActivated: card.live.resetAll()
            }
        }

        // Back face, shown during the reset flip.
        Column {
            id: back
            objectName: "liveBack"
            anchors.centerIn: parent
            width: parent.width - 2 * card.padding
            spacing: 8
            visible: card.live.backFace
            Accessible.role: Accessible.StaticText
            Accessible.name: Texts.t("resetDone", Texts.lang)
            Accessible.description: Texts.t("resetDoneSub", Texts.lang)

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 52
                height: 52
                radius: 26
                color: Theme.accent
                border.width: 4
                border.color: Theme.accentSoft
                Icon {
                    anchors.centerIn: parent
                    name: "check"
                    size: 26
                    sw: 2.2
                    color: Theme.onAccent
                }
            }
            Item { width: 1; height: 4 }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: Texts.t("resetDone", Texts.lang)
                color: Theme.text
                font.family: Theme.headingFont
                font.pixelSize: 18
                font.weight: Font.Bold
                wrapMode: Text.Wrap
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: Texts.t("resetDoneSub", Texts.lang)
                color: Theme.textDim
                font.family: Theme.bodyFont
                font.pixelSize: 12
                lineHeight: 1.25
                wrapMode: Text.Wrap
            }
        }

        // The reset effect, clipped to the card's rounded shape.
        Item {
            id: effectLayer
            anchors.fill: parent
            visible: card.live.effectActive
            // The software scene graph cannot draw the rounded clip: a plain clip there.
            clip: GraphicsInfo.api === GraphicsInfo.Software
            layer.enabled: visible && GraphicsInfo.api !== GraphicsInfo.Software
            layer.effect: UiRoundedClip {
                radius: Theme.radiusLarge
            }

            // A soft disc of light that grows from the bottom centre.
            Shape {
                id: wash
                readonly property real side: 2.2 * Math.max(effectLayer.width, effectLayer.height)
                x: (effectLayer.width - side) / 2
                y: effectLayer.height - side / 2
                width: side
                height: side
                scale: 0
                ShapePath {
                    strokeColor: "transparent"
                    startX: 0
                    startY: 0
                    fillGradient: RadialGradient {
                        centerX: wash.side / 2
                        centerY: wash.side / 2
                        centerRadius: wash.side / 2
                        focalX: centerX
                        focalY: centerY
                        GradientStop { position: 0; color: card.fade(Theme.accent, 0.55) }
                        GradientStop { position: 0.45; color: card.fade(card.bright, 0.35) }
                        GradientStop { position: 1; color: card.fade(card.bright, 0) }
                    }
                    PathLine { x: wash.side; y: 0 }
                    PathLine { x: wash.side; y: wash.side }
                    PathLine { x: 0; y: wash.side }
                    PathLine { x: 0; y: 0 }
                }
            }

            // A bright diagonal band sweeping across.
            Rectangle {
                id: band
                width: 72
                height: effectLayer.height * 2
                y: -effectLayer.height / 2
                x: -2 * width
                rotation: 22
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: card.fade(card.bright, 0) }
                    GradientStop { position: 0.5; color: card.fade(card.bright, Theme.dark ? 0.22 : 0.7) }
                    GradientStop { position: 1; color: card.fade(card.bright, 0) }
                }
            }
        }
    }

    ParallelAnimation {
        id: effect
        NumberAnimation {
            target: wash; property: "scale"; from: 0; to: 1
            duration: 720; easing.type: Easing.OutCubic
        }
        NumberAnimation {
            target: wash; property: "opacity"; from: 1; to: 0
            duration: 720; easing.type: Easing.InQuad
        }
        NumberAnimation {
            target: band; property: "x"; from: -2 * band.width; to: effectLayer.width + band.width
            duration: 600; easing.type: Easing.InOutQuad
        }
    }
}
