pragma ComponentBehavior: Bound
import QtQuick
import Kumopad

// The start page: the configured VTube Studio instances with their port, session status and
// model. The application configures, shows and hides this window; the page only draws.
Window {
    id: root

    required property InstanceOverview overview

    readonly property bool maximized: root.visibility === Window.Maximized
    readonly property color ink: "#2b2540"
    readonly property color muted: "#7a7290"
    readonly property color accent: "#7c68ee"

    visible: false
    color: "transparent"
    title: "Kumopad"

    function statusColour(status: string): color {
        switch (status) {
        case "connected": return "#3aa674"
        case "connecting": return "#d9a23a"
        case "awaitingAuth": return root.accent
        case "error": return "#d8574e"
        default: return "#a39cb8"
        }
    }

    Rectangle {
        id: frame
        anchors.fill: parent
        anchors.margins: root.maximized ? 0 : 16
        radius: root.maximized ? 0 : 26
        color: "#f8f6ff"
        border.color: root.maximized ? "transparent" : "#e2dcf7"
        border.width: 1
        clip: true

        // Window bar: the whole bar moves the window; the controls at its right end do not.
        Item {
            id: windowBar
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 36

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton
                onPressed: root.overview.startMove()
                onDoubleClicked: root.overview.toggleMaximize()
            }

            Row {
                anchors { left: parent.left; leftMargin: 20; verticalCenter: parent.verticalCenter }
                spacing: 8
                Image {
                    source: "qrc:/icons/kumopad-32.png"
                    width: 18
                    height: 18
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: "Kumopad"
                    color: root.ink
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    anchors.verticalCenter: parent.verticalCenter
                }
            }

            Row {
                anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter }
                spacing: 3
                Repeater {
                    model: [
                        { key: "winMin", glyph: "\u2013", danger: false },
                        { key: "winMax", glyph: "\u25a1", danger: false },
                        { key: "winClose", glyph: "\u2715", danger: true }
                    ]
                    delegate: Rectangle {
                        id: control
                        required property var modelData
                        width: 28
                        height: 22
                        radius: 6
                        color: hover.hovered ? (control.modelData.danger ? "#f3d6d3" : "#ebe6fb")
                                             : "transparent"
                        Accessible.role: Accessible.Button
                        Accessible.name: Texts.t(control.modelData.key, Texts.lang)
                        Accessible.onPressAction: control.activate()

                        function activate() {
                            if (control.modelData.key === "winMax")
                                root.overview.toggleMaximize()
                            else
                                root.overview.hideToTray()
                        }

                        Text {
                            anchors.centerIn: parent
                            text: control.modelData.glyph
                            color: hover.hovered && control.modelData.danger ? "#c0392b" : root.muted
                            font.pixelSize: 13
                        }
                        HoverHandler { id: hover }
                        TapHandler { onTapped: control.activate() }
                    }
                }
            }
        }

        Column {
            id: heading
            anchors { left: parent.left; right: parent.right; top: windowBar.bottom }
            anchors { leftMargin: 40; rightMargin: 40; topMargin: 18 }
            spacing: 6
            Text {
                text: Texts.t("instances", Texts.lang)
                color: root.ink
                font.pixelSize: 26
                font.weight: Font.Bold
            }
            Text {
                text: root.overview.connectedCount + " / " + root.overview.count + " "
                      + Texts.t("connected", Texts.lang)
                color: root.overview.count > 0 && root.overview.connectedCount === root.overview.count
                       ? "#3aa674" : root.muted
                font.pixelSize: 14
            }
        }

        ListView {
            id: list
            anchors { left: parent.left; right: parent.right; top: heading.bottom; bottom: parent.bottom }
            anchors { leftMargin: 40; rightMargin: 40; topMargin: 24; bottomMargin: 24 }
            spacing: 12
            clip: true
            model: root.overview

            delegate: Rectangle {
                id: card
                required property string label
                required property int port
                required property string status
                required property string modelName

                width: ListView.view.width
                height: 76
                radius: 16
                color: "#ffffff"
                border.color: "#ebe6fb"
                Accessible.role: Accessible.ListItem
                Accessible.name: card.label + ", " + Texts.statusLabel(card.status, Texts.lang)

                Column {
                    anchors { left: parent.left; leftMargin: 22; verticalCenter: parent.verticalCenter }
                    spacing: 4
                    Text {
                        text: card.label
                        color: root.ink
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                    }
                    Text {
                        text: Texts.t("portLabel", Texts.lang) + " " + card.port + "  \u00b7  "
                              + (card.modelName.length > 0 ? card.modelName
                                                           : Texts.t("noModelLoaded", Texts.lang))
                        color: root.muted
                        font.pixelSize: 13
                    }
                }

                Rectangle {
                    anchors { right: parent.right; rightMargin: 22; verticalCenter: parent.verticalCenter }
                    height: 28
                    width: statusText.implicitWidth + 34
                    radius: 14
                    color: "transparent"
                    Rectangle {
                        anchors.fill: parent
                        radius: parent.radius
                        color: root.statusColour(card.status)
                        opacity: 0.14
                    }
                    Rectangle {
                        anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                        width: 8
                        height: 8
                        radius: 4
                        color: root.statusColour(card.status)
                    }
                    Text {
                        id: statusText
                        anchors { left: parent.left; leftMargin: 26; verticalCenter: parent.verticalCenter }
                        text: Texts.statusLabel(card.status, Texts.lang)
                        color: root.ink
                        font.pixelSize: 13
                    }
                }
            }
        }
    }

    // Resize handles on the frame's edges (6 px) and corners (14 × 14), full size only.
    Repeater {
        model: root.maximized ? [] : [
            { dir: 0, x: 30, y: 16, w: -60, h: 6, cursor: Qt.SizeVerCursor },
            { dir: 1, x: 30, y: -22, w: -60, h: 6, cursor: Qt.SizeVerCursor },
            { dir: 2, x: 16, y: 30, w: 6, h: -60, cursor: Qt.SizeHorCursor },
            { dir: 3, x: -22, y: 30, w: 6, h: -60, cursor: Qt.SizeHorCursor },
            { dir: 4, x: 16, y: 16, w: 14, h: 14, cursor: Qt.SizeFDiagCursor },
            { dir: 5, x: -30, y: 16, w: 14, h: 14, cursor: Qt.SizeBDiagCursor },
            { dir: 6, x: 16, y: -30, w: 14, h: 14, cursor: Qt.SizeBDiagCursor },
            { dir: 7, x: -30, y: -30, w: 14, h: 14, cursor: Qt.SizeFDiagCursor }
        ]
        delegate: MouseArea {
            required property var modelData
            // Negative offsets and sizes count from the far edge of the window.
            x: modelData.x >= 0 ? modelData.x : root.width + modelData.x
            y: modelData.y >= 0 ? modelData.y : root.height + modelData.y
            width: modelData.w > 0 ? modelData.w : root.width + modelData.w
            height: modelData.h > 0 ? modelData.h : root.height + modelData.h
            cursorShape: modelData.cursor
            acceptedButtons: Qt.LeftButton
            onPressed: root.overview.startResize(modelData.dir)
        }
    }
}
