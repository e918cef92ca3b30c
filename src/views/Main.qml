import QtQuick

Window {
    width: 1440
    height: 880
    visible: true
    title: "Kumopad"
}
