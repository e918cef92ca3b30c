pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kumopad
import Kumopad.Dialogs

// Every scan setting, and the start of a scan with them. While a scan runs, the motion settings
// apply to its idle motion at once; closing in any other way than Start discards the changes.
DialogFrame {
    id: root

    required property var request
    signal closed()

    readonly property var v: scan.values
    readonly property bool hotkeysShown: v.mode !== "model"
    readonly property bool motionShown: v.mode !== "hk"

    function close() {
        scan.finish()
        root.closed()
    }

    wide: true
    title: Texts.t("scanTitle", Texts.lang)
    subtitle: Texts.t("scanDlgSub", Texts.lang)
    onCloseClicked: root.close()

    ScanSettingsModel { id: scan }

    component Section: ColumnLayout {
        property alias title: caption.text
        property alias note: noteText.text
        default property alias content: inner.data
        Layout.fillWidth: true
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            visible: caption.text.length > 0
            Text {
                id: caption
                color: Theme.text
                font.family: Theme.headingFont
                font.pixelSize: 13
                font.weight: Font.Bold
                textFormat: Text.PlainText
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                id: noteText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Layout.fillWidth: true
                visible: text.length > 0
                color: Theme.textFaint
                font.family: Theme.bodyFont
                font.pixelSize: 12
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
        }
        ColumnLayout {
            id: inner
            Layout.fillWidth: true
            spacing: 8
        }
    }

    // A labelled number field bound to one setting.
    component NumberSetting: ColumnLayout {
        id: setting
        required property string field
        required property string label
        Layout.fillWidth: true
        spacing: 4
        EditorLabel {
            Layout.fillWidth: true
            text: setting.label
        }
        EditorNumberField {
            objectName: setting.field
            Layout.fillWidth: true
            implicitHeight: 34
            value: root.v[setting.field]
            commit: (text) => scan.commitNumber(setting.field, text)
            onTyped: (text) => scan.typedNumber(setting.field, text)
            Accessible.name: setting.label
        }
    }

    // A group of rows with switches, in a soft box.
    component SwitchBox: Rectangle {
        default property alias rows: column.data
        Layout.fillWidth: true
        implicitHeight: column.implicitHeight + 8
        radius: Theme.radiusMedium
        color: Theme.surface2
        Column {
            id: column
            x: 14
            y: 4
            width: parent.width - 28
        }
    }

    Section {
        title: Texts.t("modeMode", Texts.lang)
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: [
                    {value: "full", name: "modeFull", sub: "modeFullSub"},
                    {value: "hk", name: "modeHk", sub: "modeHkSub"},
                    {value: "model", name: "modeModel", sub: "modeModelSub"}
                ]
                delegate: Rectangle {
                    id: card
                    required property var modelData
                    readonly property bool on: root.v.mode === modelData.value
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.fillHeight: true
                    implicitHeight: cardText.implicitHeight + 24
                    radius: Theme.radiusMedium
                    color: on ? Theme.accentSoft : cardArea.containsMouse ? Theme.surface2
                                                                           : Theme.surface
                    border.width: on || activeFocus ? 2 : 1
                    border.color: on || activeFocus ? Theme.accentEdge : Theme.hair
                    activeFocusOnTab: true

                    Accessible.role: Accessible.RadioButton
                    Accessible.name: Texts.t(modelData.name, Texts.lang)
                    Accessible.description: Texts.t(modelData.sub, Texts.lang)
                    Accessible.checkable: true
                    Accessible.checked: on
                    Accessible.onPressAction: scan.set("mode", modelData.value)
                    Keys.onSpacePressed: scan.set("mode", modelData.value)

                    ColumnLayout {
                        id: cardText
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.margins: 12
                        spacing: 4
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 6
                            Text {
                                Layout.fillWidth: true
                                text: Texts.t(card.modelData.name, Texts.lang)
                                color: Theme.text
                                font.family: Theme.bodyFont
                                font.pixelSize: 13
                                font.weight: Font.Bold
                                elide: Text.ElideRight
                            }
                            Rectangle {
                                width: 16
                                height: 16
                                radius: 8
                                color: card.on ? Theme.accent : "transparent"
                                border.width: card.on ? 0 : 1.5
                                border.color: Theme.hairStrong
                                Icon {
                                    anchors.centerIn: parent
                                    visible: card.on
                                    name: "check"
                                    size: 11
                                    sw: 2.4
                                    color: Theme.onAccent
                                }
                            }
                        }
                        Text {
                            Layout.fillWidth: true
                            text: Texts.t(card.modelData.sub, Texts.lang)
                            color: Theme.textDim
                            font.family: Theme.bodyFont
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                        }
                    }
                    MouseArea {
                        id: cardArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: scan.set("mode", card.modelData.value)
                    }
                }
            }
        }
    }

    // Hotkeys: hold, interval, order, speed, loop.
    Section {
        objectName: "hotkeySettings"
        visible: root.hotkeysShown
        NumberSetting {
            Layout.fillWidth: false
            Layout.preferredWidth: 200
            field: "holdSec"
            label: Texts.t("scanHold", Texts.lang)
        }
        EditorSlider {
            objectName: "intervalMs"
            Layout.fillWidth: true
            text: Texts.t("scanInterval", Texts.lang)
            valueText: Math.round(root.v.intervalMs) + "ms"
            from: 0
            to: 3000
            stepSize: 25
            value: root.v.intervalMs
            onMoved: (value) => scan.set("intervalMs", value)
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                spacing: 4
                EditorLabel { text: Texts.t("testOrder", Texts.lang) }
                EditorSegments {
                    Layout.fillWidth: true
                    accessibleName: Texts.t("testOrder", Texts.lang)
                    options: [
                        {value: "sequential", label: Texts.t("orderSeq", Texts.lang)},
                        {value: "mixed", label: Texts.t("orderMixed", Texts.lang)}
                    ]
                    value: root.v.order
                    onChosen: (v) => scan.set("order", v)
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                spacing: 4
                EditorLabel { text: Texts.t("switchSpeed", Texts.lang) }
                EditorSegments {
                    Layout.fillWidth: true
                    accessibleName: Texts.t("switchSpeed", Texts.lang)
                    options: [
                        {value: "fixed", label: Texts.t("speedFixed", Texts.lang)},
                        {value: "random", label: Texts.t("speedRandom", Texts.lang)}
                    ]
                    value: root.v.speedMode
                    onChosen: (v) => scan.set("speedMode", v)
                }
            }
        }
        EditorSwitch {
            objectName: "cycle"
            Layout.fillWidth: true
            text: Texts.t("scanCycle", Texts.lang)
            checked: root.v.cycle
            onToggled: scan.set("cycle", !root.v.cycle)
        }
    }

    // Idle motion.
    Section {
        objectName: "motionSettings"
        visible: root.motionShown
        title: Texts.t("idleMotion", Texts.lang)
        EditorSwitch {
            objectName: "autoMotion"
            Layout.fillWidth: true
            text: Texts.t("autoMotionName", Texts.lang)
            checked: root.v.autoMotion
            onToggled: scan.set("autoMotion", !root.v.autoMotion)
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 20
            EditorSlider {
                objectName: "speed"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                enabled: root.v.autoMotion
                text: Texts.t("speedLbl", Texts.lang)
                valueText: Number(root.v.speed).toFixed(2) + "×"
                from: 0.1
                to: 3
                stepSize: 0.05
                value: root.v.speed
                onMoved: (value) => scan.set("speed", Math.round(value * 100) / 100)
            }
            EditorSlider {
                objectName: "ampl"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                enabled: root.v.autoMotion
                text: Texts.t("amplLbl", Texts.lang)
                valueText: Math.round(root.v.ampl) + "%"
                from: 0
                to: 500
                stepSize: 5
                value: root.v.ampl
                onMoved: (value) => scan.set("ampl", Math.round(value))
            }
        }
    }

    Section {
        objectName: "eyeSettings"
        visible: root.motionShown
        title: Texts.t("eyeBehavior", Texts.lang)
        EditorSwitch {
            objectName: "autoBlink"
            Layout.fillWidth: true
            text: Texts.t("autoBlinkName", Texts.lang)
            checked: root.v.autoBlink
            onToggled: scan.set("autoBlink", !root.v.autoBlink)
        }
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 12
            rowSpacing: 10
            enabled: root.v.autoBlink
            opacity: enabled ? 1 : 0.45
            NumberSetting { field: "blinkCount"; label: Texts.t("blinkCount", Texts.lang) }
            NumberSetting { field: "blinkSpeed"; label: Texts.t("blinkSpeed", Texts.lang) }
            NumberSetting { field: "closeStay"; label: Texts.t("closeStay", Texts.lang) }
            NumberSetting { field: "closeSmile"; label: Texts.t("closeSmile", Texts.lang) }
            NumberSetting { field: "staticStay"; label: Texts.t("staticStay", Texts.lang) }
            NumberSetting { field: "staticSmile"; label: Texts.t("staticSmile", Texts.lang) }
        }
    }

    Section {
        objectName: "paramSettings"
        visible: root.motionShown
        title: Texts.t("paramsToDrive", Texts.lang)
        GridLayout {
            Layout.fillWidth: true
            columns: 3
            columnSpacing: 8
            rowSpacing: 2
            Repeater {
                model: scan.params
                delegate: EditorCheck {
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: modelData.id
                    checked: modelData.on
                    onToggled: scan.setParam(modelData.id, !modelData.on)
                }
            }
        }
    }

    Section {
        objectName: "typeFilter"
        visible: root.hotkeysShown
        title: Texts.t("filterByType", Texts.lang)
        note: Texts.t("allChecked", Texts.lang)
        SwitchBox {
            Repeater {
                model: scan.types
                delegate: EditorSwitch {
                    required property var modelData
                    width: parent ? parent.width : 0
                    text: modelData.label
                    checked: modelData.on
                    onToggled: scan.toggleType(modelData.type)
                }
            }
            Text {
                visible: scan.types.length === 0
                height: 36
                verticalAlignment: Text.AlignVCenter
                text: "—"
                color: Theme.textFaint
                font.pixelSize: 13
            }
        }
    }

    Section {
        objectName: "catFilter"
        visible: root.hotkeysShown
        title: Texts.t("filterByCat", Texts.lang)
        note: Texts.t("allChecked", Texts.lang)
        SwitchBox {
            Repeater {
                model: scan.cats
                delegate: EditorSwitch {
                    required property var modelData
                    width: parent ? parent.width : 0
                    text: modelData.name
                    checked: modelData.on
                    onToggled: scan.toggleCat(modelData.id)
                }
            }
        }
    }

    footRight: [
        DialogButton {
            objectName: "startScan"
            kind: "main"
            icon: "play"
            text: Texts.t("startScan", Texts.lang)
            onClicked: {
                root.forceActiveFocus() // a field being edited stores its value first
                scan.start()
                root.close()
            }
        }
    ]
}
