import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// An author opened by id alone (from an audiobook's page or its context menu): the loading view
// while the author and the author's books load, then the author's page in its place with those
// books. An author that cannot be loaded shows the unavailable view with a retry.
Item {
    id: root
    objectName: "authorLoadView"
    // The author's id.
    property string itemId
    property QtObject pages
    readonly property alias controller: authorLoad
    readonly property Item content: body.item
    readonly property var stackView: StackView.view

    AuthorLoadModel {
        id: authorLoad
        authorId: root.itemId
        libraryId: root.pages ? root.pages.libraryId : ""
    }
    LoadedPageContent {
        id: body
        anchors.fill: parent
        controller: authorLoad
        page: root
        title: qsTrId("error.unavailable.author")
        symbol: "person"
        content: AuthorView {
            item: authorLoad.author
            audiobooks: authorLoad.audiobooks
            pages: root.pages
            stack: root.stackView
            page: root
        }
    }
}
