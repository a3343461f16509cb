import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Hearthlark

// The page of one podcast: one list that starts at the window's top, with the coloured header
// (PodcastViewHeader), a row with the filter menu and the link to all episodes, and the first 15
// episodes in the podcast's filter and order. The top bar stays transparent, with a back button,
// until the header has scrolled away (PodcastViewToolbarModifier). The episodes load again each
// time the page comes on screen (also when the user comes back to it) and on refresh; a filter
// chosen in the menu applies at once.
Item {
    id: root
    objectName: "podcastView"
    // An ItemHandle of the podcast.
    property var podcast
    // Where the page stands on its stack; a loader that shows this page in its place sets them.
    property bool presented: StackView.index > 0
    property var stackView: StackView.view

    property bool navigationBarVisible: false
    property color backgroundColor: coverColor.found ? coverColor.color : Theme.surface
    readonly property alias controller: podcastPage
    readonly property alias list: list
    readonly property bool showsContent: podcastPage.loadState === ScreenController.Ready

    // The page came on screen again (back from a page above it, back on its tab).
    function appeared() {
        podcastPage.reload()
        coverColor.analyse()
    }
    readonly property PodcastPages pages: PodcastPages {}

    function openEpisode(episode) {
        pages.openEpisode(stackView, episode)
    }
    function openAllEpisodes() {
        if (stackView)
            stackView.openPage(allEpisodesPage, { "podcastId": podcastPage.podcastId, "episodes": podcastPage.allEpisodes })
    }

    property bool _shown: false
    onVisibleChanged: if (visible && _shown) appeared()
    Component.onCompleted: {
        _shown = true
        coverColor.analyse()
    }

    PodcastPageController {
        id: podcastPage
        podcast: root.podcast
    }
    CoverColor {
        id: coverColor
        image: root.podcast ? root.podcast.image : undefined
    }
    Behavior on backgroundColor { ColorAnimation { duration: 250 } }
    NowPlayingBarSafeAreaModel { id: safeArea }

    // The top bar comes first for Tab, as it reads, and is drawn over the page.
    PodcastViewToolbarModifier {
        z: 1
        anchors.left: parent.left
        anchors.right: parent.right
        podcast: root.podcast
        episodeCount: podcastPage.episodeCount
        navigationBarVisible: root.navigationBarVisible
        backgroundColor: root.backgroundColor
        presented: root.presented
        stackView: root.stackView
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    ListView {
        id: list
        objectName: "podcastEpisodes"
        anchors.fill: parent
        model: root.showsContent ? podcastPage.episodes : null
        reuseItems: true
        boundsBehavior: Flickable.DragOverBounds
        bottomMargin: safeArea.bottomPadding
        keyNavigationEnabled: true
        ScrollBar.vertical: ListScrollBar {}

        header: Column {
            readonly property real podcastHeaderHeight: header.height
            width: list.width
            PodcastViewHeader {
                id: header
                width: parent.width
                podcast: root.podcast
                episodeCount: podcastPage.episodeCount
                backgroundColor: root.backgroundColor
                onNavigationBarVisibleChanged: root.navigationBarVisible = navigationBarVisible
            }
            // What the status views cover while there is no list.
            Item {
                width: parent.width
                height: root.showsContent ? 0 : 320
            }
            RowLayout {
                objectName: "podcastControlRow"
                visible: root.showsContent
                x: Theme.readableInset(parent.width, 15)
                width: parent.width - 2 * x
                height: visible ? 45 : 0
                EpisodeFilterSortMenuButton {
                    menu: podcastPage.filterSort
                }
                Item { Layout.fillWidth: true }
                Button {
                    id: allEpisodes
                    objectName: "allEpisodesLink"
                    flat: true
                    text: qsTrId("episodes.all")
                    font: Theme.body
                    palette.buttonText: Theme.accent
                    contentItem: Text {
                        text: allEpisodes.text
                        font: allEpisodes.font
                        color: Theme.accent
                    }
                    background: Item {
                        FocusRing { control: allEpisodes }
                    }
                    onClicked: root.openAllEpisodes()
                }
            }
            Text {
                objectName: "podcastEpisodesEmpty"
                visible: root.showsContent && list.count === 0
                x: 15
                width: parent.width - 30
                topPadding: 24
                bottomPadding: 24
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: qsTrId(podcastPage.episodeCount === 0 ? "episodes.empty" : "episodes.filter.empty")
                textFormat: Text.PlainText
                font: Theme.subheadline
                color: Theme.secondaryText
            }
        }

        delegate: EpisodesListRow {
            contextMenu: episodeMenu
            onOpened: episode => root.openEpisode(episode)
        }
    }

    ScreenStatus {
        id: status
        // Below the header, which stays while the episodes load or fail.
        y: list.headerItem ? Math.max(0, list.headerItem.y - list.contentY + list.headerItem.podcastHeaderHeight) : 0
        width: parent.width
        height: parent.height - y
        controller: podcastPage
        flickable: list
        page: root
        emptyText: qsTrId("episodes.empty")
    }

    EpisodeContextMenu {
        id: episodeMenu
        stack: root.stackView
    }

    Component {
        id: allEpisodesPage
        AllEpisodesView {}
    }
}
