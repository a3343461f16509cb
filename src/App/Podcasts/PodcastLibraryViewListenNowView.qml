import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Hearthlark

// The home tab of a podcast library: the server's personalized rows, the episode rows first (the
// "continue-listening" row as large cards, the others as tables of two rows) and then the podcast
// rows, each under its label. It loads when it first comes on screen, on refresh, and whenever it
// comes back on screen with nothing shown; the library menu is in its top bar.
Item {
    id: root
    objectName: "podcastListenNowView"
    property string libraryId
    property var libraries: null
    readonly property alias controller: home
    readonly property alias list: list

    readonly property PodcastPages pages: PodcastPages {}

    function openEpisode(episode) {
        pages.openEpisode(root.StackView.view, episode)
    }
    function openPodcast(podcast) {
        pages.openPodcastId(root.StackView.view, podcast.id)
    }

    onVisibleChanged: if (visible && home.loadState !== ScreenController.Ready && !home.loading) home.reload()

    PodcastHomeController {
        id: home
        libraryId: root.libraryId
    }
    NowPlayingBarSafeAreaModel { id: safeArea }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        PageHeader {
            Layout.fillWidth: true
            page: root
            title: qsTrId("title.listenNow")
            LibrarySelectorModifier {
                libraries: root.libraries
            }
        }
        ListView {
            id: list
            objectName: "podcastHomeRows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: status.showsContent
            clip: true
            model: home.rows
            spacing: 20
            topMargin: 8
            bottomMargin: safeArea.bottomPadding + 20
            boundsBehavior: Flickable.DragOverBounds
            ScrollBar.vertical: ListScrollBar {}
            delegate: Loader {
                id: rowLoader
                required property var modelData
                objectName: "homeRow-" + modelData.rowId
                width: ListView.view.width
                sourceComponent: modelData.kind === "featured" ? featuredRow
                                 : modelData.kind === "podcasts" ? podcastRow : episodeTable
                Component {
                    id: featuredRow
                    ColumnLayout {
                        spacing: 8
                        RowTitle {
                            Layout.fillWidth: true
                            title: rowLoader.modelData.label
                        }
                        EpisodeFeaturedRow {
                            Layout.fillWidth: true
                            Layout.preferredHeight: implicitHeight
                            model: rowLoader.modelData.items
                            Accessible.name: rowLoader.modelData.label
                            contextMenu: episodeMenu
                            onOpened: episode => root.openEpisode(episode)
                        }
                    }
                }
                Component {
                    id: episodeTable
                    EpisodeTableContainer {
                        title: rowLoader.modelData.label
                        episodes: rowLoader.modelData.items
                        amount: 2
                        contextMenu: episodeMenu
                        onOpened: episode => root.openEpisode(episode)
                    }
                }
                Component {
                    id: podcastRow
                    PodcastsRowContainer {
                        title: rowLoader.modelData.label
                        podcasts: rowLoader.modelData.items
                        contextMenu: podcastMenu
                        onOpened: podcast => root.openPodcast(podcast)
                    }
                }
            }
        }
    }

    EpisodeContextMenu {
        id: episodeMenu
        stack: root.StackView.view
    }
    PodcastContextMenu {
        id: podcastMenu
        stack: root.StackView.view
    }

    ScreenStatus {
        id: status
        anchors.fill: parent
        anchors.topMargin: 48
        controller: home
        flickable: list
        page: root
        emptyText: qsTrId("podcasts.home.empty")
        emptySymbol: "waveform"
    }
}
