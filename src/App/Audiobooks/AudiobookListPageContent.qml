import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// The body of the author and series pages: the page's header (`header`, a component) over its
// audiobooks (an AudiobookListPage), as a grid of covers or a list of rows by the page's display
// choice. The header stays while the books load or fail: the loading view, the error view with its
// retry and the empty state show below it. Books that the filter leaves out leave a short note.
// Pull the list past its top, F5 or Ctrl+R to load again.
Item {
    id: root
    property AudiobookListPage model
    property Component header
    property QtObject pages
    property var stack
    property Item page
    property string emptyText
    readonly property Item view: content.item
    readonly property bool grid: model !== null && model.choices.display === AudiobooksFilterSort.DisplayType.grid
    readonly property bool showsBooks: model !== null && model.loadState === ScreenController.Ready

    NowPlayingBarSafeAreaModel { id: safeArea }

    Loader {
        id: content
        anchors.fill: parent
        // The grid's columns share the width inside the page's padding.
        anchors.leftMargin: root.grid ? Theme.padding : 0
        anchors.rightMargin: root.grid ? Theme.padding : 0
        sourceComponent: root.grid ? gridView : listView
    }
    Component {
        id: listView
        AudiobooksList {
            objectName: "pageAudiobooksList"
            model: root.showsBooks ? root.model.audiobooks : null
            pages: root.pages
            stack: root.stack
            bottomMargin: safeArea.bottomPadding
            header: pageHeader
            footer: filterNote
            onAudiobookOpened: audiobook => root.pages.openAudiobook(root.stack, audiobook)
        }
    }
    Component {
        id: gridView
        AudiobookGrid {
            objectName: "pageAudiobookGrid"
            bottomMargin: 16 + safeArea.bottomPadding
            model: root.showsBooks ? root.model.audiobooks : null
            pages: root.pages
            stack: root.stack
            header: pageHeader
            footer: filterNote
            onAudiobookOpened: audiobook => root.pages.openAudiobook(root.stack, audiobook)
        }
    }
    Component {
        id: pageHeader
        Column {
            id: headerColumn
            readonly property real headerHeight: loader.height
            property real shownHeight: 0
            width: root.view ? root.view.width : 0
            // A header that grows or shrinks while the view shows its top (it lays out after the
            // view was made; the room for the status views goes once the books are there) keeps
            // the top in view.
            onHeightChanged: {
                const view = root.view
                if (view && !view.moving && view.contentY <= -shownHeight + 1)
                    view.contentY = -height
                shownHeight = height
            }
            Loader {
                id: loader
                width: parent.width
                sourceComponent: root.header
            }
            // What the status views cover while there are no books.
            Item {
                width: parent.width
                height: root.showsBooks ? 8 : 280
            }
        }
    }
    Component {
        id: filterNote
        Text {
            objectName: "filterNote"
            width: root.view ? root.view.width : 0
            visible: root.showsBooks && root.model.audiobooks.count === 0
            height: visible ? implicitHeight : 0
            topPadding: 24
            bottomPadding: 24
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: qsTrId("filter.books.empty")
            textFormat: Text.PlainText
            font: Theme.subheadline
            color: Theme.secondaryText
        }
    }

    ScreenStatus {
        id: status
        objectName: "pageStatus"
        // Below the header, which stays while the books load or fail.
        y: root.view && root.view.headerItem
           ? Math.max(0, root.view.headerItem.y - root.view.contentY + root.view.headerItem.headerHeight) : 0
        width: parent.width
        height: parent.height - y
        controller: root.model
        flickable: root.view
        page: root.page
        emptyText: root.emptyText
        emptySymbol: "book.fill"
    }
}
