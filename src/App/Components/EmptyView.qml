import QtQuick
import QtQuick.Controls.Basic

// Stands in for a successful answer with nothing in it: a symbol, what is missing, and a way to
// load again (unless `reloadable` is false: nothing to load).
Item {
    id: root
    property string symbol: "tray"
    property string text: qsTrId("empty.text")
    property bool reloadable: true
    signal retry()

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * Theme.padding, 320)
        spacing: 10
        Symbol {
            anchors.horizontalCenter: parent.horizontalCenter
            symbolName: root.symbol
            color: Theme.secondaryText
            sourceSize.width: 48
            sourceSize.height: 48
        }
        Text {
            objectName: "emptyText"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: root.text
            textFormat: Text.PlainText
            font: Theme.headline
            color: Theme.text
        }
        Button {
            objectName: "reloadButton"
            visible: root.reloadable
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTrId("empty.reload")
            onClicked: root.retry()
        }
    }
}
