pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kumopad

// DialogFrame — the panel every dialog and editor is drawn in.
//
//   DialogFrame {
//       title: Texts.t("editIcon", Texts.lang)   // heading, 20 px, weight 800
//       subtitle: …                               // optional dim line below the title
//       wide: true                                // 560 px instead of 460 px
//       onCloseClicked: dialog.closed()           // the × at the right of the head
//
//       // Body: the children, in a column 16 px apart (use Layout.fillWidth: true).
//       DialogWarning { text: …; tone: "danger" }
//
//       // Foot: buttons at the right (usual) and/or at the left, 10 px apart.
//       footRight: [
//           DialogButton { kind: "ghost"; text: Texts.t("cancel", Texts.lang) },
//           DialogButton { kind: "main"; text: Texts.t("apply", Texts.lang) }
//       ]
//       footLeft: [ DialogButton { kind: "ghost"; text: … } ]
//   }
//
// Other properties: `maxHeight` (88 % of the window unless set), `showFoot` (false hides the
// foot and its hairline), `closeName` (accessible name of ×, the `close` text by default);
// `reveal(item)` scrolls the body so that one of its descendants is in view.
//
// The frame is 460 / 560 px wide but never wider than its parent (the dialog layer), as tall as
// its content up to `maxHeight`; a taller body scrolls. It opens with a 0.2 s scale-and-rise
// (from 95 % and 8 px lower, slight overshoot), not with reduced motion. Pills: DialogButton;
// the warning box: DialogWarning.
Item {
    id: frame

    property string title
    property string subtitle
    property bool wide: false
    property real maxHeight: (Window.window ? Window.window.height : 800) * 0.88
    property bool showFoot: true
    property string closeName: Texts.t("close", Texts.lang)
    default property alias body: bodyColumn.data
    property alias footLeft: footLeftRow.data
    property alias footRight: footRightRow.data

    signal closeClicked()

    function reveal(item: Item) {
        const top = item.mapToItem(bodyColumn, 0, 0).y + bodyColumn.y
        if (top < flick.contentY)
            flick.contentY = Math.max(0, top - 8)
        else if (top + item.height > flick.contentY + flick.height)
            flick.contentY = Math.min(flick.contentHeight - flick.height,
                                      top + item.height - flick.height + 8)
    }

    implicitWidth: wide ? 560 : 460
    implicitHeight: Math.min(head.height + flick.contentHeight + (showFoot ? foot.height : 0),
                             maxHeight)
    width: parent ? Math.min(implicitWidth, parent.width) : implicitWidth
    height: implicitHeight

    Accessible.role: Accessible.Dialog
    Accessible.name: frame.title

    UiShadow {
        anchors.fill: panel
        anchors.margins: -inset
        inset: 64
        radius: Theme.radiusLarge
        layers: Theme.floatingShadow
        scale: panel.scale
        opacity: panel.opacity
        transform: Translate { y: rise.y }
    }

    Rectangle {
        id: panel
        anchors.fill: parent
        radius: Theme.radiusLarge
        color: Theme.surface
        border.width: 1
        border.color: Theme.hairStrong
        clip: true
        transform: Translate { id: rise }

        Item {
            id: head
            anchors.left: parent.left
            anchors.right: parent.right
            height: Math.max(headText.implicitHeight, closeButton.height - 6) + 20 + 14

            ColumnLayout {
                id: headText
                anchors.left: parent.left
                anchors.right: closeButton.left
                anchors.top: parent.top
                anchors.leftMargin: 22
                anchors.rightMargin: 12
                anchors.topMargin: 20
                spacing: 4

                Text {
                    Layout.fillWidth: true
                    text: frame.title
                    color: Theme.text
                    font.family: Theme.headingFont
                    font.weight: 800
                    font.pixelSize: 20
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    Layout.fillWidth: true
                    visible: frame.subtitle.length > 0
                    text: frame.subtitle
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    color: Theme.textDim
                    font.family: Theme.bodyFont
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
            }

            UiIconButton {
                id: closeButton
                objectName: "dialogClose"
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.rightMargin: 14
                anchors.topMargin: 14
                width: 38
                height: 38
                flat: true
                icon: "x"
                iconSize: 18
                tooltip: frame.closeName
                Accessible.description: frame.title
                onClicked: frame.closeClicked()
            }

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: Theme.hair
            }
        }

        Flickable {
            id: flick
            objectName: "dialogBody"
            anchors.top: head.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: frame.showFoot ? foot.top : parent.bottom
            contentWidth: width
            contentHeight: bodyColumn.implicitHeight + 14 + 10
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            // A pixel of slack: a body that fits must not show a scroll bar over rounding.
            readonly property bool overflows: contentHeight > height + 1
            interactive: overflows

            ColumnLayout {
                id: bodyColumn
                x: 22
                y: 14
                width: flick.width - 44
                spacing: 16
            }

            T.ScrollBar.vertical: T.ScrollBar {
                id: scrollBar
                width: 10
                padding: 2
                // The template does not hide itself: a body that fits shows no bar.
                visible: flick.overflows
                policy: flick.overflows ? T.ScrollBar.AsNeeded : T.ScrollBar.AlwaysOff
                contentItem: Rectangle {
                    implicitWidth: 6
                    radius: 3
                    color: scrollBar.pressed ? Theme.textDim : Theme.textFaint
                    opacity: scrollBar.active ? 0.8 : 0.35
                }
            }
        }

        Item {
            id: foot
            objectName: "dialogFoot"
            visible: frame.showFoot
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: Math.max(footLeftRow.implicitHeight, footRightRow.implicitHeight) + 14 + 20

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                height: 1
                color: Theme.hair
            }
            Row {
                id: footLeftRow
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.leftMargin: 22
                anchors.topMargin: 14
                spacing: 10
            }
            Row {
                id: footRightRow
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.rightMargin: 22
                anchors.topMargin: 14
                spacing: 10
            }
        }
    }

    ParallelAnimation {
        id: entrance
        NumberAnimation {
            target: panel; property: "scale"; from: 0.95; to: 1; duration: 200
            easing.type: Easing.BezierSpline; easing.bezierCurve: [0.2, 0.9, 0.3, 1.2, 1, 1]
        }
        NumberAnimation {
            target: rise; property: "y"; from: 8; to: 0; duration: 200
            easing.type: Easing.BezierSpline; easing.bezierCurve: [0.2, 0.9, 0.3, 1.2, 1, 1]
        }
        NumberAnimation {
            target: panel; property: "opacity"; from: 0; to: 1; duration: 140
            easing.type: Easing.OutCubic
        }
    }
    Component.onCompleted: {
        if (!Store.reducedMotion)
            entrance.start()
    }
}
