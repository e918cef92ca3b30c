import QtQuick
import Kumopad

// The head of one category group on the "all" tab: a dot and the category's name, or
// "Uncategorized" for hotkeys without a category (or with one that no longer exists). The name
// is the head itself, the dot in its left padding: a deck has a head for each category.
Text {
    id: head

    property string title
    property bool uncategorized: false
    property string dotColor

    Accessible.role: Accessible.Heading
    Accessible.name: head.text

    leftPadding: 18
    verticalAlignment: Text.AlignVCenter
    text: head.uncategorized ? Texts.t("uncategorized", Texts.lang) : head.title
    color: Theme.textDim
    font.family: Theme.headingFont
    font.pixelSize: 12
    font.weight: Font.DemiBold
    font.letterSpacing: 0.4
    elide: Text.ElideRight
    textFormat: Text.PlainText

    Rectangle {
        x: 2
        anchors.verticalCenter: parent.verticalCenter
        width: 8
        height: 8
        radius: 4
        color: head.uncategorized ? Theme.textFaint
                                  : (head.dotColor.length > 0 ? head.dotColor : Theme.accentMark)
        border.width: 1
        border.color: Theme.hairStrong
    }
}
