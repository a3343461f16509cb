import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Hearthlark

// Every episode the podcast page handed over, in the podcast's filter and order (the full menu in
// the top bar), narrowed by the search field. It loads nothing; the stored choices are read again
// each time the page comes on screen.
Item {
    id: root
    objectName: "allEpisodesView"
    property string podcastId
    // The podcast page's episodes (an EpisodeList).
    property var episodes
    readonly property alias controller: allEpisodes
    readonly property alias list: list

    readonly property PodcastPages pages: PodcastPages {}

    function openEpisode(episode) {
        pages.openEpisode(root.StackView.view, episode)
    }

    onVisibleChanged: if (visible) allEpisodes.reloadStored()

    AllEpisodesController {
        id: allEpisodes
        podcastId: root.podcastId
        episodes: root.episodes
        query: search.text
    }
    NowPlayingBarSafeAreaModel { id: safeArea }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        PageHeader {
            Layout.fillWidth: true
            page: root
            title: qsTrId("title.episodes")
            EpisodeFilterSortMenuButton {
                menu: allEpisodes.filterSort
            }
        }
        TextField {
            id: search
            objectName: "episodeSearch"
            Layout.fillWidth: true
            Layout.leftMargin: Theme.padding
            Layout.rightMargin: Theme.padding
            Layout.topMargin: 4
            Layout.bottomMargin: 8
            leftPadding: 34
            font: Theme.body
            color: Theme.text
            selectByMouse: true
            Accessible.name: qsTrId("tab.search")
            background: Rectangle {
                radius: 10
                color: Theme.separator
                border.width: search.activeFocus ? 2 : 0
                border.color: Theme.accent
                Symbol {
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    symbolName: "magnifyingglass"
                    color: Theme.secondaryText
                    sourceSize.width: 16
                    sourceSize.height: 16
                }
            }
            // Escape empties the field first; once it is empty, Escape goes back.
            Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape && text.length > 0
            Keys.onEscapePressed: clear()
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            ListView {
                id: list
                objectName: "allEpisodesList"
                anchors.fill: parent
                clip: true
                model: allEpisodes.visibleEpisodes
                reuseItems: true
                boundsBehavior: Flickable.DragOverBounds
                bottomMargin: safeArea.bottomPadding
                keyNavigationEnabled: true
                // One stop for Tab: the current episode (and its play button); the arrow keys walk.
                activeFocusOnTab: true
                Accessible.role: Accessible.List
                Accessible.name: qsTrId("episodes.all")
                ScrollBar.vertical: ListScrollBar {}
                delegate: EpisodesListRow {
                    contextMenu: episodeMenu
                    onOpened: episode => root.openEpisode(episode)
                }
            }
            Text {
                objectName: "allEpisodesEmpty"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 32
                width: parent.width - 2 * Theme.padding
                visible: list.count === 0
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: qsTrId(allEpisodes.episodes.count === 0 ? "episodes.empty" : "episodes.filter.empty")
                textFormat: Text.PlainText
                font: Theme.subheadline
                color: Theme.secondaryText
            }
        }
    }

    EpisodeContextMenu {
        id: episodeMenu
        stack: root.StackView.view
    }
}
