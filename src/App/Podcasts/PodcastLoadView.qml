import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// A podcast opened by its id alone (a home row's cover, an episode's podcast): the loading view
// while the podcast loads, then the podcast page in its place. When it cannot be loaded, the
// podcast-unavailable view ("waveform") under a top bar with the back button, with a retry.
// Leaving the page while it loads (another tab, a page above it) does not fail the load.
Item {
    id: root
    objectName: "podcastLoadView"
    // The podcast's id.
    property string itemId
    readonly property alias controller: podcastLoad
    readonly property Item content: podcastPage.item
    // The page's place on its stack, for the podcast page shown in its place.
    readonly property int stackIndex: StackView.index
    readonly property var stackView: StackView.view

    PodcastLoadController {
        id: podcastLoad
        podcastId: root.itemId
    }

    // While the podcast loads there is no back button; Escape and the other ways back still work.
    PageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        visible: podcastLoad.loadState === ScreenController.Failed || podcastLoad.loadState === ScreenController.Empty
        page: root
    }

    ScreenStatus {
        anchors.top: header.visible ? header.bottom : parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        controller: podcastLoad
        page: root
        // Once the podcast shows, the keys reload its page.
        keysOverContent: false
        errorTitle: qsTrId("error.unavailable.podcast")
        errorSymbol: "waveform"
        emptyText: qsTrId("error.unavailable.podcast")
        emptySymbol: "waveform"
    }

    Loader {
        id: podcastPage
        anchors.fill: parent
        active: podcastLoad.loadState === ScreenController.Ready
        sourceComponent: PodcastView {
            podcast: podcastLoad.podcast
            presented: root.stackIndex > 0
            stackView: root.stackView
        }
    }
}
