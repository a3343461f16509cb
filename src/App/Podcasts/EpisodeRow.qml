import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The list row of one episode: its name and a play control. `episode` is a row map ("id", "name",
// "podcastId", "image").
Item {
    id: root
    property var episode: ({})
    signal playRequested()

    implicitHeight: layout.implicitHeight + 16
    implicitWidth: 300

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: Theme.padding
        anchors.rightMargin: Theme.padding
        spacing: 12
        Text {
            objectName: "episodeName"
            Layout.fillWidth: true
            text: root.episode.name ?? ""
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font: Theme.body
            color: Theme.text
        }
        ToolButton {
            objectName: "playButton"
            Accessible.name: qsTrId("play")
            contentItem: Symbol {
                symbolName: "play"
                color: Theme.accent
            }
            background: Rectangle {
                radius: Theme.cornerRadius
                color: parent.down ? Theme.separator : "transparent"
            }
            onClicked: root.playRequested()
        }
    }
}
