import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// The page of one author: the header (image, name, description) over the author's audiobooks as
// a grid or a list, in the stored display, filter and order; a choice made in the page's menu
// shows at once and is stored for the next screens. A page opened with the books (from the author
// loader) shows them at once and asks again only when refreshed; else it loads when it comes on
// screen, until it has them.
Item {
    id: root
    objectName: "authorView"
    property string itemId
    // An ItemHandle of the author.
    property var item
    // The author's books when the page opens with them (from the author loader).
    property var audiobooks
    property QtObject pages
    // Where the page stands; a loader that shows this page in its place sets them.
    property var stack: StackView.view
    property Item page: root
    readonly property bool onScreen: visible && StackView.status === StackView.Active
    readonly property alias model: author
    readonly property alias content: content

    onOnScreenChanged: if (onScreen) appeared()
    Component.onCompleted: if (onScreen || root.page !== root) appeared()
    function appeared() {
        if (author.loadState === ScreenController.Loading || author.loadState === ScreenController.Failed)
            author.reload()
    }

    AuthorPageModel {
        id: author
        author: root.item
        loadedAudiobooks: root.audiobooks
        libraryId: root.pages ? root.pages.libraryId : ""
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }
    PageHeader {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        page: root.page
        FilterSortMenu {
            objectName: "authorFilterSort"
            choices: author.choices
        }
    }
    AudiobookListPageContent {
        id: content
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        model: author
        pages: root.pages
        stack: root.stack
        page: root.page
        emptyText: qsTrId("author.books.empty")
        header: Component {
            AuthorViewHeader {
                author: root.item
            }
        }
    }
}
