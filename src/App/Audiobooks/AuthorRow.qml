import QtQuick
import QtQuick.Layouts
import Hearthlark

// The list row of one author: the author's image as a circle beside the name. `imageWidth` is 50
// for search results and 60 in the authors list (AuthorListRow).
Item {
    id: row
    objectName: "authorRow"
    // An ItemHandle of the author.
    property var author
    property int imageWidth: 50

    implicitWidth: 300
    implicitHeight: imageWidth + 12

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.padding
        anchors.rightMargin: Theme.padding
        spacing: 10
        RoundImage {
            Layout.preferredWidth: row.imageWidth
            Layout.preferredHeight: row.imageWidth
            image: row.author ? row.author.image : undefined
            title: row.author ? row.author.name : ""
        }
        Text {
            Layout.fillWidth: true
            text: row.author ? row.author.name : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Theme.body
            color: Theme.text
        }
    }
}
