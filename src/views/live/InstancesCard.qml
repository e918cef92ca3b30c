pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Kumopad

// The instances card: the head with the number of instances, the add row (port field and Add
// button), one line per instance, the VTube Studio instances found on this computer that are not
// added yet (each with its own Add button), the Reload button and the hint about VTube Studio's
// API.
Rectangle {
    id: card

    readonly property InstancesModel instances: InstancesModel {}
    readonly property real padding: 16

    radius: Theme.radiusLarge
    color: Theme.surface
    border.width: 1
    border.color: Theme.hair

    // A pill button with an icon and a label; `strong` fills it with the accent.
    component PillButton: Rectangle {
        id: pill
        property string icon
        property string label
        property bool strong: false
        property bool available: true
        readonly property bool hovered: pillArea.containsMouse
        signal clicked()

        implicitWidth: pillRow.implicitWidth + 24
        implicitHeight: 36
        radius: Theme.radiusSmall
        activeFocusOnTab: true
        opacity: available ? 1 : 0.5
        // Faded means unavailable, for the pointer, the keyboard and the accessibility tree.
        enabled: available
        color: strong ? (hovered && available ? Theme.accentEdge : Theme.accent)
               : hovered ? Theme.mix(Theme.text, 6, Theme.surface2) : Theme.surface2
        border.width: activeFocus ? 2 : (strong ? 0 : 1)
        border.color: activeFocus ? Theme.accentEdge : Theme.hair
        scale: pillArea.pressed ? 0.96 : 1
        Behavior on scale {
            enabled: !Store.reducedMotion
            NumberAnimation { duration: 90 }
        }

        Accessible.role: Accessible.Button
        Accessible.name: pill.label
        Accessible.onPressAction: pill.clicked()
        Keys.onSpacePressed: pill.clicked()
        Keys.onReturnPressed: pill.clicked()

        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: 6
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: pill.icon
                size: 15
                sw: 1.9
                color: pill.strong ? Theme.onAccent : Theme.text
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: pill.label
                color: pill.strong ? Theme.onAccent : Theme.text
                font.family: Theme.bodyFont
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
        }

        MouseArea {
            id: pillArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: pill.clicked()
        }
    }

    Item {
        id: head
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: card.padding
        height: 24

        Text {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: Texts.t("instances", Texts.lang)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            color: Theme.text
            font.family: Theme.headingFont
            font.pixelSize: 15
            font.weight: Font.Bold
        }
        Rectangle {
            objectName: "instanceCount"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(24, countText.implicitWidth + 14)
            height: 22
            radius: 11
            color: Theme.surface2
            border.width: 1
            border.color: Theme.hair
            Text {
                id: countText
                anchors.centerIn: parent
                text: card.instances.count
                color: Theme.textDim
                font.family: Theme.numberFont
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
        }
    }

    Item {
        id: addRow
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: head.bottom
        anchors.leftMargin: card.padding
        anchors.rightMargin: card.padding
        anchors.topMargin: 12
        height: 36

        TextField {
            id: portField
            objectName: "portField"
            anchors.left: parent.left
            anchors.right: addButton.left
            anchors.rightMargin: 8
            height: parent.height
            leftPadding: 12
            rightPadding: 12
            verticalAlignment: TextInput.AlignVCenter
            color: Theme.text
            selectionColor: Theme.accentSoft2
            selectedTextColor: Theme.text
            font.family: Theme.bodyFont
            font.pixelSize: 13
            inputMethodHints: Qt.ImhDigitsOnly
            // A number field: digits only, as many as the largest port has.
            validator: RegularExpressionValidator { regularExpression: /[0-9]{0,5}/ }
            text: card.instances.portText
            onTextEdited: card.instances.portText = text
            onAccepted: card.instances.add()
            Keys.onUpPressed: card.instances.stepPort(1)
            Keys.onDownPressed: card.instances.stepPort(-1)

            Accessible.name: Texts.t("portPlaceholder", Texts.lang)

            background: Rectangle {
                radius: Theme.radiusSmall
                color: Theme.surface2
                border.width: portField.activeFocus ? 2 : 1
                border.color: portField.activeFocus ? Theme.accentEdge : Theme.hair
            }

            // The placeholder shrinks to fit rather than being cut (it is long in some languages).
            Text {
                anchors.fill: parent
                leftPadding: portField.leftPadding
                rightPadding: portField.rightPadding
                verticalAlignment: Text.AlignVCenter
                visible: portField.length === 0 && portField.preeditText.length === 0
                text: Texts.t("portPlaceholder", Texts.lang)
                color: Theme.textFaint
                font.family: Theme.bodyFont
                font.pixelSize: 13
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 10
                elide: Text.ElideRight
                Accessible.ignored: true
            }
        }

        PillButton {
            id: addButton
            objectName: "addInstance"
            anchors.right: parent.right
            height: parent.height
            icon: "plus"
            label: Texts.t("add", Texts.lang)
            strong: true
            available: card.instances.canAdd
            Accessible.description: Texts.t("instances", Texts.lang)
            onClicked: card.instances.add()
        }
    }

    ListView {
        id: list
        objectName: "instanceList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: addRow.bottom
        anchors.bottom: found.visible ? found.top : reloadButton.top
        anchors.leftMargin: card.padding - 8
        anchors.rightMargin: card.padding - 8
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        clip: true
        spacing: 2
        boundsBehavior: Flickable.StopAtBounds
        model: card.instances
        ScrollIndicator.vertical: ScrollIndicator {}

        delegate: InstanceRow {
            width: ListView.view.width
            onRemove: (id) => card.instances.remove(id)
        }
    }

    Column {
        id: found
        objectName: "foundInstances"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: reloadButton.top
        anchors.leftMargin: card.padding - 8
        anchors.rightMargin: card.padding - 8
        anchors.bottomMargin: 12
        visible: card.instances.foundCount > 0
        spacing: 2

        Text {
            x: 8
            width: parent.width - 16
            text: Texts.t("foundHere", Texts.lang)
            color: Theme.textDim
            font.family: Theme.bodyFont
            font.pixelSize: 12
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        Repeater {
            model: card.instances.found
            delegate: FoundInstanceRow {
                width: found.width
                onAdd: (id) => card.instances.addFound(id)
            }
        }
    }

    PillButton {
        id: reloadButton
        objectName: "reloadInstances"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: hint.top
        anchors.leftMargin: card.padding
        anchors.rightMargin: card.padding
        anchors.bottomMargin: 12
        icon: "reload"
        label: Texts.t("reload", Texts.lang)
        onClicked: card.instances.reload()
    }

    Text {
        id: hint
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: card.padding
        text: Texts.t("instHint", Texts.lang)
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        color: Theme.textFaint
        font.family: Theme.bodyFont
        font.pixelSize: 12
        lineHeight: 1.25
        wrapMode: Text.Wrap
    }
}
