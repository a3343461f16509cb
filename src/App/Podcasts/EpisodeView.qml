import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Hearthlark

// The page of one episode: one scrolling column that starts at the window's top, with the header
// (cover, date and length, name, the link to the podcast, the listen button; EpisodeViewHeader) on
// a gradient from the cover's colour, and the description below. The top bar stays transparent,
// with a back button, until the header has scrolled away (EpisodeViewToolbarModifier). Opened with
// the episode in hand ({ episode: <ItemHandle> }); it loads nothing but the cover for its colour,
// each time it comes on screen.
Item {
    id: root
    objectName: "episodeView"
    // An ItemHandle of the episode.
    property var episode
    property bool presented: StackView.index > 0
    property var stackView: StackView.view

    property bool navigationBarVisible: false
    property color backgroundColor: coverColor.found ? coverColor.color : Theme.surface
    readonly property alias flickable: flickable
    readonly property alias header: header

    readonly property PodcastPages pages: PodcastPages {}

    // The page came on screen (again).
    function appeared() {
        coverColor.analyse()
        header.appeared()
    }

    property bool _shown: false
    onVisibleChanged: if (visible && _shown) appeared()
    Component.onCompleted: {
        _shown = true
        appeared()
    }

    CoverColor {
        id: coverColor
        image: root.episode ? root.episode.image : undefined
    }
    Behavior on backgroundColor { ColorAnimation { duration: 250 } }
    NowPlayingBarSafeAreaModel { id: safeArea }

    // The top bar comes first for Tab, as it reads, and is drawn over the page.
    EpisodeViewToolbarModifier {
        z: 1
        anchors.left: parent.left
        anchors.right: parent.right
        episode: root.episode
        navigationBarVisible: root.navigationBarVisible
        backgroundColor: root.backgroundColor
        presented: root.presented
        stackView: root.stackView
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Flickable {
        id: flickable
        objectName: "episodeFlickable"
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight + safeArea.bottomPadding
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ListScrollBar {}
        Keys.onUpPressed: flickable.flick(0, 800)
        Keys.onDownPressed: flickable.flick(0, -800)

        ColumnLayout {
            id: content
            width: flickable.width
            spacing: 0
            EpisodeViewHeader {
                id: header
                Layout.fillWidth: true
                episode: root.episode
                backgroundColor: root.backgroundColor
                stack: root.stackView
                onNavigationBarVisibleChanged: root.navigationBarVisible = navigationBarVisible
                onPodcastRequested: podcastId => root.pages.openPodcastId(root.stackView, podcastId)
            }
            Description {
                objectName: "episodePageDescription"
                // A column that reads well, centred in a wide window.
                Layout.fillWidth: true
                Layout.maximumWidth: Theme.readableWidth
                Layout.alignment: Qt.AlignHCenter
                Layout.margins: Theme.padding
                description: root.episode && root.episode.hasDescription ? root.episode.description : undefined
            }
        }
    }
}
