import QtQuick
import QtQuick.Controls.Basic

// Stands in for content that is still loading: an indeterminate indicator labelled "loading".
Item {
    Column {
        anchors.centerIn: parent
        spacing: 8
        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            running: true
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTrId("loading")
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            font: Theme.caption
            color: Theme.secondaryText
        }
    }
}
