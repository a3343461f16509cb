import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// The page of one audiobook: it scrolls through the header (cover, series and author links, title,
// narrator and length, play button), the description, the chapters (two or more), the other books
// of the series and of the author (when there are at least two), under a top bar that stays
// transparent until the header has scrolled away. Each time the page comes on screen (also back
// from a page above it) it loads the author's and the series' books and the chapters again, side
// by side; a section shows once its load delivered and keeps what it showed when a load fails.
Item {
    id: root
    objectName: "audiobookView"
    property string itemId
    // An ItemHandle of the audiobook.
    property var item
    property string title
    property QtObject pages
    readonly property StackView stack: StackView.view
    readonly property bool onScreen: visible && StackView.status === StackView.Active
    property bool navigationBarVisible: false
    readonly property alias model: page
    readonly property alias flickable: flickable
    readonly property alias header: header
    readonly property alias toolbar: toolbar

    onOnScreenChanged: if (onScreen) page.reload()
    Component.onCompleted: if (onScreen) page.reload()

    function openAuthor() {
        if (!stack)
            return
        if (page.author.hasAuthorId)
            pages.openAuthorId(stack, page.author.authorId)
        else
            pages.openAuthorUnavailable(stack)
    }
    function openSeries() {
        if (!stack)
            return
        if (page.series.hasSeriesId)
            pages.openSeriesId(stack, page.series.seriesId)
        else
            pages.openSeriesUnavailable(stack)
    }

    AudiobookPageModel {
        id: page
        audiobook: root.item
        libraryId: root.pages ? root.pages.libraryId : ""
    }
    ItemState {
        id: itemState
        item: root.item
    }
    NowPlayingBarSafeAreaModel { id: safeArea }

    // The top bar comes first for Tab, as it reads, and is drawn over the page.
    AudiobookViewToolbar {
        id: toolbar
        z: 1
        anchors.left: parent.left
        anchors.right: parent.right
        audiobook: root.item
        itemState: itemState
        hasAuthorId: page.author.hasAuthorId
        hasSeriesId: page.series.hasSeriesId
        navigationBarVisible: root.navigationBarVisible
        presented: root.StackView.index > 0
        stackView: root.stack
        onAuthorOpened: root.openAuthor()
        onSeriesOpened: root.openSeries()
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Flickable {
        id: flickable
        objectName: "audiobookPageFlickable"
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.height + 16 + safeArea.bottomPadding
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ListScrollBar {}

        Column {
            id: content
            width: flickable.width

            AudiobookViewHeader {
                id: header
                width: parent.width
                audiobook: root.item
                itemState: itemState
                authorLoad: page.author
                seriesLoad: page.series
                onNavigationBarVisibleChanged: root.navigationBarVisible = navigationBarVisible
                onAuthorOpened: root.openAuthor()
                onSeriesOpened: root.openSeries()
            }
            PageDivider {}
            Description {
                objectName: "audiobookDescription"
                // A column that reads well, centred in a wide window.
                x: Theme.readableInset(parent.width, Theme.padding)
                width: parent.width - 2 * x
                description: root.item && root.item.hasDescription ? root.item.description : undefined
            }
            Column {
                objectName: "chapterSection"
                width: parent.width
                visible: page.chapters.chapters.length >= 2
                PageDivider {}
                ChaptersView {
                    x: Theme.readableInset(parent.width, Theme.padding)
                    width: parent.width - 2 * x
                    chapters: page.chapters.chapters
                }
            }
            Column {
                objectName: "seriesSection"
                width: parent.width
                visible: page.series.audiobooks.count >= 2
                PageDivider {}
                AudiobooksRowContainer {
                    width: parent.width
                    title: "Also in series"
                    audiobooks: page.series.audiobooks
                    amount: 4
                    navigatable: true
                    pages: root.pages
                    stack: root.stack
                    onAudiobookOpened: audiobook => root.pages.openAudiobook(root.stack, audiobook)
                    onGridRequested: root.pages.openRowGrid(root.stack, title, audiobooks)
                }
            }
            Column {
                objectName: "authorSection"
                width: parent.width
                visible: page.author.audiobooks.count >= 2
                PageDivider {}
                AudiobooksRowContainer {
                    width: parent.width
                    title: "Also by " + (root.item && root.item.hasAuthor ? root.item.author : "the author")
                    audiobooks: page.author.audiobooks
                    amount: 4
                    navigatable: true
                    pages: root.pages
                    stack: root.stack
                    onAudiobookOpened: audiobook => root.pages.openAudiobook(root.stack, audiobook)
                    onGridRequested: root.pages.openRowGrid(root.stack, title, audiobooks)
                }
            }
        }
    }
}
