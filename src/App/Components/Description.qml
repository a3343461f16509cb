import QtQuick
import Hearthlark

// The titled description block of the audiobook and episode pages: the bold, underlined title
// "description" over the item's HTML description, or "description.unavailable" in small capitals
// when the item has none. It hugs the leading edge and is as high as its content; callers add
// their own padding.
Column {
    id: root
    // The item's description as HTML; undefined (or null) when it has none.
    property var description: undefined

    readonly property bool available: description !== undefined && description !== null

    spacing: 0

    Text {
        objectName: "descriptionTitle"
        Accessible.role: Accessible.Heading
        Accessible.name: text
        bottomPadding: 2
        text: qsTrId("description")
        textFormat: Text.PlainText
        font.pixelSize: Theme.body.pixelSize
        font.bold: true
        font.underline: true
        color: Theme.text
    }
    HTMLTextView {
        visible: root.available
        width: root.width
        html: root.available ? String(root.description) : ""
    }
    Text {
        objectName: "descriptionUnavailable"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        visible: !root.available
        width: root.width
        wrapMode: Text.WordWrap
        text: qsTrId("description.unavailable")
        textFormat: Text.PlainText
        font.pixelSize: Theme.body.pixelSize
        font.capitalization: Font.SmallCaps
        color: Theme.secondaryText
    }
}
