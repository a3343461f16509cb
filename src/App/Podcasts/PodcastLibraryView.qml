import QtQuick
import Hearthlark

// The root screen of a podcast library: the home, latest episodes, library and search tabs, each
// with its own page stack and mini player bar; the library menu is on the home tab. Reads the
// environment from the library root.
Item {
    id: root
    objectName: "podcastLibraryView"
    property string libraryId
    property string libraryName
    property var libraries: []

    LibraryTabView {
        anchors.fill: parent
        libraryId: root.libraryId
        LibraryTab {
            objectName: "homeTab"
            title: qsTrId("tab.home")
            symbol: "waveform"
            page: PodcastLibraryViewListenNowView {
                libraryId: root.libraryId
                libraries: root.libraries
            }
        }
        LibraryTab {
            objectName: "latestTab"
            title: qsTrId("tab.latest")
            symbol: "clock"
            page: PodcastLibraryViewLatestEpisodesView {
                libraryId: root.libraryId
            }
        }
        LibraryTab {
            objectName: "libraryTab"
            title: qsTrId("tab.library")
            symbol: "tray.full"
            page: PodcastLibraryViewLibraryView {
                libraryId: root.libraryId
            }
        }
        LibraryTab {
            objectName: "searchTab"
            title: qsTrId("tab.search")
            symbol: "magnifyingglass"
            page: SearchView {
                libraryId: root.libraryId
            }
        }
    }
}
