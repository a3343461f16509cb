import QtQuick
import Hearthlark

// The titled row of authors of the home tab: the title as it stands, in the serif design, over the
// strip of avatars (AuthorsRow).
Column {
    id: container
    objectName: "authorTitleRow"
    property string title
    // The row's authors: an item list model.
    property var authors
    readonly property alias strip: strip

    signal authorOpened(var author)

    spacing: 8

    RowTitle {
        width: parent.width
        title: container.title
        fontDesign: Theme.serifHeadline.family
        elide: Text.ElideRight
    }
    AuthorsRow {
        id: strip
        width: parent.width
        model: container.authors
        onAuthorOpened: author => container.authorOpened(author)
    }
}
