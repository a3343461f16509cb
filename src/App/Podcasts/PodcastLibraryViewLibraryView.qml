import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Hearthlark

// The library tab of a podcast library: every podcast in a grid of covers, in the server's order.
// It loads each time it comes on screen and on refresh; a cover opens the podcast's page.
Item {
    id: root
    objectName: "podcastLibraryGridView"
    property string libraryId
    readonly property alias controller: podcastLibrary
    readonly property alias grid: grid

    readonly property PodcastPages pages: PodcastPages {}

    function openPodcast(podcast) {
        pages.openPodcast(root.StackView.view, podcast)
    }

    property bool _shown: false
    onVisibleChanged: if (visible && _shown) podcastLibrary.reload()
    Component.onCompleted: _shown = true

    PodcastLibraryController {
        id: podcastLibrary
        libraryId: root.libraryId
    }
    NowPlayingBarSafeAreaModel { id: safeArea }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        PageHeader {
            Layout.fillWidth: true
            page: root
            title: qsTrId("title.library")
            titleFont: Theme.serifHeadline
        }
        PodcastsGrid {
            id: grid
            contextMenu: podcastMenu
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: Theme.padding
            Layout.rightMargin: Theme.padding
            visible: status.showsContent
            clip: true
            topMargin: 8
            bottomMargin: safeArea.bottomPadding
            model: podcastLibrary.podcasts
            Accessible.name: qsTrId("title.library")
            onOpened: podcast => root.openPodcast(podcast)
        }
    }

    ScreenStatus {
        id: status
        anchors.fill: parent
        anchors.topMargin: 48
        controller: podcastLibrary
        flickable: grid
        page: root
        emptyText: qsTrId("podcasts.library.empty")
        emptySymbol: "tray.full"
    }

    PodcastContextMenu {
        id: podcastMenu
        stack: root.StackView.view
    }
}
