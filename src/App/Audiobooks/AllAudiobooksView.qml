import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// The library tab of an audiobook library: every audiobook of the library as a list of rows or a
// grid of covers, narrowed and ordered by the display, filter and sort menu of its top bar (each
// choice stored, shown at once); the top bar also opens the authors list and the account sheet.
// It loads each time it comes on screen (the tab chosen, or a page above it closed), when pulled
// down, with F5 and with the retry of the error view; meanwhile the list it has stays. A filter
// that leaves none of the library's audiobooks says so.
Item {
    id: page
    objectName: "allAudiobooksView"
    property string libraryId
    property AudiobookPages pages
    readonly property StackView stack: StackView.view
    readonly property alias model: library
    // The list or the grid, whichever is shown.
    readonly property Item view: content.item ? (content.item.view ?? content.item) : null
    readonly property bool onScreen: visible && StackView.status === StackView.Active

    // Loads each time it comes on screen, unless a load (of another library) is under way.
    onOnScreenChanged: if (onScreen && !library.loading) library.reload()
    Component.onCompleted: if (onScreen) library.reload()

    AllAudiobooksModel {
        id: library
        libraryId: page.libraryId
        autoLoad: false
    }
    NowPlayingBarSafeAreaModel { id: safeArea }

    PageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        page: page
        title: qsTrId("title.library")
        titleFont: Theme.serifLargeTitle
        SymbolButton {
            objectName: "authorsButton"
            symbolName: "person.fill"
            color: Theme.accent
            text: qsTrId("authors.title")
            onClicked: page.pages.openAuthors(page.stack)
        }
        FilterSortMenu {
            objectName: "libraryFilterSort"
            choices: library.choices
        }
        AccountSheetToolbarModifier {}
    }

    Loader {
        id: content
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: status.showsContent
        sourceComponent: library.choices.display === AudiobooksFilterSort.DisplayType.grid ? grid : list
    }
    Component {
        id: list
        AudiobooksList {
            bottomMargin: safeArea.bottomPadding
            model: library.audiobooks
            pages: page.pages
            stack: page.stack
            Accessible.name: qsTrId("title.library")
            onAudiobookOpened: audiobook => page.pages.openAudiobook(page.stack, audiobook)
        }
    }
    Component {
        id: grid
        Item {
            readonly property alias view: audiobookGrid
            AudiobookGrid {
                id: audiobookGrid
                anchors.fill: parent
                anchors.leftMargin: Theme.padding
                anchors.rightMargin: Theme.padding
                topMargin: 8
                bottomMargin: 16 + safeArea.bottomPadding
                model: library.audiobooks
                pages: page.pages
                stack: page.stack
                Accessible.name: qsTrId("title.library")
                onAudiobookOpened: audiobook => page.pages.openAudiobook(page.stack, audiobook)
            }
        }
    }

    Text {
        objectName: "libraryFilterEmpty"
        anchors.top: content.top
        anchors.horizontalCenter: content.horizontalCenter
        width: Math.min(content.width - 2 * Theme.padding, Theme.readableWidth)
        visible: status.showsContent && library.audiobooks.count === 0
        topPadding: 48
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: qsTrId("filter.books.empty")
        textFormat: Text.PlainText
        font: Theme.subheadline
        color: Theme.secondaryText
    }

    ScreenStatus {
        id: status
        anchors.fill: content
        controller: library
        flickable: page.view
        page: page
        emptyText: qsTrId("library.empty")
        emptySymbol: "book.fill"
    }
}
