import QtQuick
import QtQuick.Layouts
import Hearthlark

// The label of a menu entry or a button: a symbol of the app's set (none when `symbolName` is
// empty) and beside it the text as it stands, never read as markup (names from the server carry
// any characters). Use it as the control's contentItem where the style would draw `text` itself.
RowLayout {
    id: root
    property string symbolName: ""
    property string text
    property font font: Theme.body
    property color color: Theme.text
    property color symbolColor: color
    property int symbolSize: 18

    spacing: 10

    Symbol {
        Layout.alignment: Qt.AlignVCenter
        visible: root.symbolName.length > 0
        symbolName: root.symbolName
        color: root.symbolColor
        sourceSize.width: root.symbolSize
        sourceSize.height: root.symbolSize
    }
    Text {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        text: root.text
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: root.font
        color: root.color
    }
}
