import QtQuick
import QtQuick.Controls.Basic

// Stands in for content that failed to load. A screen that can load again sets retryable and
// handles retry(); by default there is no way to retry.
Item {
    id: root
    property bool retryable: false
    property string symbol: "xmark.circle"
    property string title: qsTrId("error.unavailable.title")
    property string text: qsTrId("error.unavailable.text")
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
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: root.title
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.name: text
            font: Theme.headline
            color: Theme.text
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: root.text
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            font: Theme.subheadline
            color: Theme.secondaryText
        }
        Button {
            objectName: "retryButton"
            visible: root.retryable
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTrId("error.retry")
            onClicked: root.retry()
        }
    }
}
