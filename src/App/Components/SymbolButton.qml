import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// A button drawn as one symbol of the app's set. The skip symbols carry their step as a number:
// "goforward.30" is the forward arrow with 30 in it. Its `text` says what it does in words: a
// screen reader reads it as the button's name and hovering shows it.
AbstractButton {
    id: root
    property string symbolName
    property int symbolSize: 24
    property color color: Theme.text

    readonly property var skipParts: /^(goforward|gobackward)\.(-?\d+)$/.exec(symbolName)

    implicitWidth: symbolSize + leftPadding + rightPadding
    implicitHeight: symbolSize + topPadding + bottomPadding
    padding: 4
    focusPolicy: Qt.TabFocus
    ToolTip.visible: hovered && text.length > 0
    ToolTip.text: text
    ToolTip.delay: 600

    contentItem: Item {
        implicitWidth: root.symbolSize
        implicitHeight: root.symbolSize
        Symbol {
            anchors.centerIn: parent
            symbolName: root.skipParts ? root.skipParts[1] : root.symbolName
            color: root.color
            sourceSize.width: root.symbolSize
            sourceSize.height: root.symbolSize
            opacity: root.pressed ? 0.6 : 1
        }
        Text {
            visible: root.skipParts !== null
            anchors.centerIn: parent
            anchors.verticalCenterOffset: root.symbolSize * 0.04
            text: root.skipParts ? root.skipParts[2] : ""
            color: root.color
            font.pixelSize: Math.max(7, root.symbolSize * 0.3)
            font.bold: true
        }
    }
    background: Item {
        FocusRing { control: root }
    }
}
