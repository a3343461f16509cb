import QtQuick
import Hearthlark

// The tile of one author: the author's image as a circle, as wide as the tile is given, with the
// name below on one line in the caption font.
Column {
    id: avatar
    objectName: "authorAvatar"
    // An ItemHandle of the author.
    property var author

    spacing: 6

    RoundImage {
        width: avatar.width
        image: avatar.author ? avatar.author.image : undefined
        title: avatar.author ? avatar.author.name : ""
    }
    Text {
        objectName: "authorAvatarName"
        width: avatar.width
        horizontalAlignment: Text.AlignHCenter
        text: avatar.author ? avatar.author.name : ""
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font: Theme.caption
        color: Theme.text
    }
}
