import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Hearthlark

// The latest episodes tab of a podcast library: the 20 most recent episodes across its podcasts,
// as the server lists them. It loads each time it comes on screen and on refresh.
Item {
    id: root
    objectName: "podcastLatestEpisodesView"
    property string libraryId
    readonly property alias controller: latest
    readonly property alias list: list

    readonly property PodcastPages pages: PodcastPages {}

    function openEpisode(episode) {
        pages.openEpisode(root.StackView.view, episode)
    }

    property bool _shown: false
    onVisibleChanged: if (visible && _shown) latest.reload()
    Component.onCompleted: _shown = true

    LatestEpisodesController {
        id: latest
        libraryId: root.libraryId
    }
    NowPlayingBarSafeAreaModel { id: safeArea }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        PageHeader {
            Layout.fillWidth: true
            page: root
            title: qsTrId("title.latest")
        }
        EpisodesLatestList {
            id: list
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: status.showsContent
            model: latest.episodes
            stack: root.StackView.view
            bottomMargin: safeArea.bottomPadding
            onOpened: episode => root.openEpisode(episode)
        }
    }

    ScreenStatus {
        id: status
        anchors.fill: parent
        anchors.topMargin: 48
        controller: latest
        flickable: list
        page: root
        emptyText: qsTrId("podcasts.latest.empty")
        emptySymbol: "clock"
    }
}
