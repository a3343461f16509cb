import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// The home tab of an audiobook library: the server's home rows of the library, then the downloaded
// audiobooks and (when the setting is on) the author rows, each a titled strip; the library menu
// and the account button in the top bar. It loads when it first comes on screen; pulling down,
// F5 and the retry of the error view load again.
Item {
    id: page
    objectName: "listenNowView"
    property string libraryId
    // The libraries for the library menu: maps of "id", "name" and "symbol".
    property var libraries: []
    property AudiobookPages pages
    readonly property StackView stack: StackView.view
    readonly property alias model: home
    readonly property alias rows: rows

    ListenNowModel {
        id: home
        libraryId: page.libraryId
    }
    NowPlayingBarSafeAreaModel { id: safeArea }

    PageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        page: page
        title: qsTrId("title.listenNow")
        titleFont: Theme.serifTitle
        LibrarySelectorModifier { libraries: page.libraries }
        AccountSheetToolbarModifier {}
    }

    ListView {
        id: rows
        objectName: "homeRows"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: status.showsContent
        clip: true
        model: home.rows
        spacing: 18
        topMargin: 4
        bottomMargin: 16 + safeArea.bottomPadding
        ScrollBar.vertical: ListScrollBar {}

        delegate: Loader {
            id: row
            required property string rowId
            required property string title
            required property string kind
            required property var items
            objectName: "homeRow-" + kind + "-" + rowId
            width: ListView.view.width
            sourceComponent: kind === "authors" ? authorsRow : audiobooksRow

            Component {
                id: audiobooksRow
                AudiobooksRowContainer {
                    width: row.width
                    title: row.title
                    audiobooks: row.items
                    pages: page.pages
                    stack: page.stack
                    amount: 3
                    navigatable: false
                    onAudiobookOpened: audiobook => page.pages.openAudiobook(page.stack, audiobook)
                    onGridRequested: page.pages.openRowGrid(page.stack, row.title, row.items)
                }
            }
            Component {
                id: authorsRow
                AuthorTitleRow {
                    width: row.width
                    title: row.title
                    authors: row.items
                    onAuthorOpened: author => page.pages.openAuthor(page.stack, author)
                }
            }
        }
    }

    ScreenStatus {
        id: status
        anchors.fill: rows
        controller: home
        flickable: rows
        page: page
        emptyText: qsTrId("home.empty")
        emptySymbol: "book"
    }
}
