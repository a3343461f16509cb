import QtQuick
import Hearthlark

// The title block of the full-screen player: caption (series or release date), name, author.
Column {
    id: root
    property var item
    property string captionLine
    spacing: 4

    Text {
        objectName: "titleCaption"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        visible: root.captionLine.length > 0
        width: root.width
        text: root.captionLine
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: Theme.caption
        color: Theme.secondaryText
    }
    Text {
        objectName: "titleName"
        Accessible.role: Accessible.Heading
        Accessible.name: text
        width: root.width
        text: root.item ? root.item.name : ""
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: Theme.headline.pixelSize
        font.weight: Theme.headline.weight
        font.family: root.item && root.item.isAudiobook ? Theme.serifHeadline.family : Theme.headline.family
        color: Theme.text
    }
    Text {
        objectName: "titleAuthor"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        visible: root.item ? root.item.hasAuthor : false
        width: root.width
        text: root.item ? root.item.author : ""
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font: Theme.subheadline
        color: Theme.secondaryText
    }
}
