import QtQuick
import Kumopad

// The left column of the full window: the live status card above the instances card, which
// takes the rest of the height.
Item {
    id: root

    readonly property real gap: 16

    LiveCard {
        id: liveCard
        objectName: "liveCard"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
    }

    InstancesCard {
        objectName: "instancesCard"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: liveCard.bottom
        anchors.topMargin: root.gap
        anchors.bottom: parent.bottom
    }
}
