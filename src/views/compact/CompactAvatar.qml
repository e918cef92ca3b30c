import QtQuick
import Kumopad

// The avatar in a circle of `diameter` (42 on the greeting card, 60 on the floating button):
// the avatar record's picture moved and zoomed, or the model's own icon, or a smiling face in
// the accent colour; with `badge` above 0 a small count at its top right.
Item {
    id: avatar

    required property CompactModel model
    property real diameter: 42
    property int badge: 0

    width: diameter
    height: diameter

    readonly property point shift: avatar.model.card.avatarShift(avatar.diameter)

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Theme.accentSoft
    }
    AvatarPicture {
        id: picture
        anchors.fill: parent
        source: avatar.model.card.avatarSource
        zoom: avatar.model.card.avatarFromRecord ? avatar.model.card.avatarScale : 1
        offsetX: avatar.shift.x
        offsetY: avatar.shift.y
        visible: hasPicture
    }
    Icon {
        anchors.centerIn: parent
        visible: !picture.hasPicture
        name: "f-smile"
        size: avatar.model.card.placeholderSize(avatar.diameter)
        sw: 1.9
        color: Theme.accentDeep
    }
    Rectangle {
        visible: avatar.badge > 0
        x: avatar.width - width * 0.75
        y: -height * 0.2
        width: Math.max(height, badgeText.implicitWidth + 10)
        height: avatar.diameter >= 60 ? 22 : 18
        radius: height / 2
        color: Theme.accent
        border.width: 2
        border.color: Theme.surface
        Text {
            id: badgeText
            anchors.centerIn: parent
            text: avatar.badge
            color: Theme.onAccent
            font.family: Theme.numberFont
            font.pixelSize: avatar.diameter >= 60 ? 11 : 10
            font.weight: Font.Bold
        }
    }
}
