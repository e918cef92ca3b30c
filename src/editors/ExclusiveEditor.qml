pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kumopad
import Kumopad.Dialogs

// The model's exclusive groups: a list of groups, and one group's name and members. Changes
// are kept in the dialog until the list's Save.
DialogFrame {
    id: root

    required property var request
    signal closed()

    readonly property bool groupView: groups.view === "group"

    title: groupView ? Texts.t("editGroup", Texts.lang) : Texts.t("comboHotkeysT", Texts.lang)
    subtitle: groupView ? Texts.t("groupSub", Texts.lang) : ""
    // In the group view the close button goes back to the list without keeping the changes.
    onCloseClicked: groupView ? groups.cancelGroup() : root.closed()

    GroupEditorModel { id: groups }

    // List view.
    EditorNote {
        objectName: "noGroups"
        Layout.fillWidth: true
        visible: !root.groupView && groups.groups.length === 0
        text: Texts.t("noGroupsYet", Texts.lang)
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Repeater {
        model: root.groupView ? [] : groups.groups
        delegate: Rectangle {
            id: groupRow
            required property var modelData
            required property int index
            Layout.fillWidth: true
            implicitHeight: 56
            radius: Theme.radiusMedium
            color: Theme.surface2
            border.width: 1
            border.color: Theme.hair

            ColumnLayout {
                anchors.left: parent.left
                anchors.right: actions.left
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 14
                anchors.rightMargin: 8
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: groupRow.modelData.name
                    color: Theme.text
                    font.family: Theme.bodyFont
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }
                Text {
                    Layout.fillWidth: true
                    text: Texts.countWithUnit(groupRow.modelData.count, "membersN", Texts.lang)
                    color: Theme.textDim
                    font.family: Theme.bodyFont
                    font.pixelSize: 12
                }
            }
            Row {
                id: actions
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                UiIconButton {
                    width: 34
                    height: 34
                    radius: 9
                    flat: true
                    icon: "gear"
                    iconSize: 16
                    tooltip: Texts.t("editGroup", Texts.lang)
                    accessibleName: Texts.t("editGroup", Texts.lang) + " " + groupRow.modelData.name
                    onClicked: groups.openGroup(groupRow.index)
                }
                UiIconButton {
                    width: 34
                    height: 34
                    radius: 9
                    flat: true
                    danger: true
                    icon: "trash"
                    iconSize: 16
                    tooltip: Texts.t("delete", Texts.lang)
                    accessibleName: Texts.t("delete", Texts.lang) + " " + groupRow.modelData.name
                    onClicked: groups.removeGroup(groupRow.index)
                }
            }
        }
    }
    DialogButton {
        objectName: "addGroup"
        visible: !root.groupView
        icon: "plus"
        text: Texts.t("addGroup", Texts.lang)
        onClicked: groups.addGroup()
    }

    // Group view.
    ColumnLayout {
        Layout.fillWidth: true
        visible: root.groupView
        spacing: 6
        EditorLabel { text: Texts.t("groupName", Texts.lang) }
        EditorTextField {
            id: groupName
            objectName: "groupName"
            Layout.fillWidth: true
            text: groups.groupName
            Accessible.name: Texts.t("groupName", Texts.lang)
            onTextEdited: groups.groupName = text
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        visible: root.groupView
        spacing: 8
        EditorLabel {
            text: Texts.t("membersN", Texts.lang) + " (" + groups.memberCount + ")"
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(48, Math.min(members.contentHeight + 8, 7 * 42 + 8))
            radius: Theme.radiusMedium
            color: "transparent"
            border.width: 1
            border.color: Theme.hair
            ListView {
                id: members
                objectName: "groupMembers"
                anchors.fill: parent
                anchors.margins: 4
                clip: true
                spacing: 2
                boundsBehavior: Flickable.StopAtBounds
                model: groups.entries
                delegate: EditorPickRow {
                    required property string hotkeyId
                    required property string name
                    required label
                    required keyText
                    required member
                    width: members.width
                    showIcon: false
                    fullName: name
                    onToggled: groups.toggleMember(hotkeyId)
                }
            }
            Text {
                anchors.centerIn: parent
                visible: members.count === 0
                text: "—"
                color: Theme.textFaint
                font.pixelSize: 13
            }
        }
    }
    Connections {
        target: groups
        function onViewChanged() {
            if (root.groupView)
                groupName.forceActiveFocus()
        }
    }

    footRight: [
        DialogButton {
            objectName: "cancel"
            text: Texts.t("cancel", Texts.lang)
            onClicked: root.groupView ? groups.cancelGroup() : root.closed()
        },
        DialogButton {
            objectName: "save"
            kind: "main"
            text: root.groupView ? Texts.t("saveGroup", Texts.lang) : Texts.t("save", Texts.lang)
            onClicked: {
                if (root.groupView) {
                    groups.saveGroup()
                } else {
                    groups.save()
                    root.closed()
                }
            }
        }
    ]
}
