import QtQuick
import Hearthlark

// The root screen of an audiobook library: the home, series, library and search tabs, each with
// its own page stack and mini player bar; the home tab carries the library menu. Switching to
// another audiobook library keeps the tabs, and each starts over in the new library. The top bars'
// titles are bold serif.
Item {
    id: root
    objectName: "audiobookLibraryView"
    property string libraryId
    property string libraryName
    property var libraries: []
    readonly property alias tabs: tabs

    // Where the tabs' pages lead. The id is not `audiobookPages`: in the search tab's binding of
    // that name the compiled lookup finds the search view's own property first, and its hits
    // would open pages without the library id.
    AudiobookPages {
        id: libraryPages
        libraryId: root.libraryId
    }

    LibraryTabView {
        id: tabs
        anchors.fill: parent
        libraryId: root.libraryId
        LibraryTab {
            objectName: "homeTab"
            title: qsTrId("tab.home")
            symbol: "bookmark.fill"
            page: ListenNowView {
                libraryId: root.libraryId
                libraries: root.libraries
                pages: libraryPages
            }
        }
        LibraryTab {
            objectName: "seriesTab"
            title: qsTrId("tab.series")
            symbol: "books.vertical.fill"
            page: SeriesTabView {
                libraryId: root.libraryId
                pages: libraryPages
            }
        }
        LibraryTab {
            objectName: "libraryTab"
            title: qsTrId("tab.library")
            symbol: "book.fill"
            page: AllAudiobooksView {
                libraryId: root.libraryId
                pages: libraryPages
            }
        }
        LibraryTab {
            objectName: "searchTab"
            title: qsTrId("tab.search")
            symbol: "magnifyingglass"
            page: SearchView {
                libraryId: root.libraryId
                audiobookPages: libraryPages
                titleFont: Theme.serifLargeTitle
            }
        }
    }
}
