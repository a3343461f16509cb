import QtQuick
import QtQuick.Layouts
import Hearthlark

// The list row of one podcast (search results): its 50 px cover beside the name and, when there
// is one, the author, each on one line. The list's entry around it opens the podcast and its
// context menu.
Item {
    id: root
    objectName: "podcastRow"
    // An ItemHandle of the podcast.
    property var podcast

    implicitWidth: 300
    implicitHeight: 62

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.padding
        anchors.rightMargin: Theme.padding
        spacing: 10
        ItemImage {
            objectName: "podcastRowCover"
            Layout.preferredWidth: 50
            Layout.preferredHeight: 50
            image: root.podcast ? root.podcast.image : undefined
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "podcastRowName"
                Layout.fillWidth: true
                text: root.podcast ? root.podcast.name : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.body
                color: Theme.text
            }
            Text {
                objectName: "podcastRowAuthor"
                Layout.fillWidth: true
                visible: root.podcast !== undefined && root.podcast !== null && root.podcast.hasAuthor
                text: visible ? root.podcast.author : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.subheadline
                color: Theme.secondaryText
            }
        }
    }
}
