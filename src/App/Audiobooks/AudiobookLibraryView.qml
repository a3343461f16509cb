import QtQuick
import Hearthlark

// The root screen of an audiobook library: the home, series, library and search tabs, each with
// its own page stack and mini player bar; the library menu is on the home tab. The tabs stand in
// for their screens until those are built. Reads the environment from the library root.
Item {
    id: root
    objectName: "audiobookLibraryView"
    property string libraryId
    property string libraryName
    property var libraries: []

    LibraryTabView {
        anchors.fill: parent
        LibraryTab {
            objectName: "homeTab"
            title: qsTrId("tab.home")
            symbol: "bookmark.fill"
            page: LibraryPlaceholder {
                title: qsTrId("tab.home")
                libraryName: root.libraryName
                libraries: root.libraries
                symbol: "book"
                showsLibrarySelector: true
            }
        }
        LibraryTab {
            objectName: "seriesTab"
            title: qsTrId("tab.series")
            symbol: "books.vertical.fill"
            page: LibraryPlaceholder {
                title: qsTrId("tab.series")
                libraryName: root.libraryName
                libraries: root.libraries
                symbol: "book"
            }
        }
        LibraryTab {
            objectName: "libraryTab"
            title: qsTrId("tab.library")
            symbol: "book.fill"
            page: LibraryPlaceholder {
                title: qsTrId("tab.library")
                libraryName: root.libraryName
                libraries: root.libraries
                symbol: "book"
            }
        }
        LibraryTab {
            objectName: "searchTab"
            title: qsTrId("tab.search")
            symbol: "magnifyingglass"
            page: LibraryPlaceholder {
                title: qsTrId("tab.search")
                libraryName: root.libraryName
                libraries: root.libraries
                symbol: "book"
            }
        }
    }
}
