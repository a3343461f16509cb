import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Hearthlark

// The head of an episode's page: the cover, the release date and length, the name, a link to the
// podcast (with the podcast's context menu) and the listen button, on a gradient from the cover's
// colour (the neutral one until the cover has been analysed) that reaches up to the window's top
// edge, also while the page is pulled down. Its probe tells the page when the header has scrolled
// away (320 px above the window's top).
Item {
    id: root
    objectName: "episodeHeader"
    // An ItemHandle of the episode.
    property var episode
    // The page's state.
    property color backgroundColor: Theme.surface
    property bool navigationBarVisible: false
    // The page stack the podcast menu's pages open on.
    property var stack
    readonly property alias podcastMenu: podcastMenu
    readonly property alias podcastLink: podcastLink

    // The podcast link was clicked.
    signal podcastRequested(string podcastId)

    readonly property color tint: Qt.rgba(backgroundColor.r, backgroundColor.g, backgroundColor.b, 0.9)

    implicitHeight: column.implicitHeight + 100

    // The content came on screen (again).
    function appeared() {
        if (episode)
            podcastMenu.model.show(episode.podcastId, undefined, undefined)
        podcastMenu.model.appeared()
    }

    Rectangle {
        objectName: "episodeHeaderBackground"
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: root.tint }
            GradientStop { position: 1; color: Qt.rgba(Theme.secondaryText.r, Theme.secondaryText.g, Theme.secondaryText.b, 0.1) }
        }
    }
    GeometryRectangle {
        objectName: "episodeHeaderProbe"
        width: parent.width
        height: parent.height
        treshold: -320
        backgroundColor: root.tint
        onNavigationBarVisibleChanged: root.navigationBarVisible = navigationBarVisible
    }

    ColumnLayout {
        id: column
        y: 100
        x: 30
        width: parent.width - 60
        spacing: 8

        ItemImage {
            objectName: "episodeCover"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 150
            Layout.preferredHeight: 150
            image: root.episode ? root.episode.image : undefined
        }
        EpisodeDateAndLength {
            objectName: "episodeDateAndLength"
            Layout.fillWidth: true
            Layout.topMargin: 5
            Layout.bottomMargin: 5
            horizontalAlignment: Text.AlignHCenter
            episode: root.episode
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 7
            Text {
                objectName: "episodeName"
                Accessible.role: Accessible.Heading
                Accessible.name: text
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: root.episode ? root.episode.name : ""
                textFormat: Text.PlainText
                font.pixelSize: 20
                font.bold: true
                color: Theme.text
            }
            AbstractButton {
                id: podcastLink
                objectName: "episodePodcastLink"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: column.width
                focusPolicy: Qt.StrongFocus
                padding: 2
                Accessible.name: root.episode ? root.episode.podcastName : ""
                contentItem: RowLayout {
                    spacing: 4
                    Text {
                        objectName: "episodePodcastName"
                        Layout.fillWidth: true
                        Layout.maximumWidth: column.width - 24
                        text: root.episode ? root.episode.podcastName : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 13
                        color: Theme.secondaryText
                        opacity: podcastLink.pressed ? 0.6 : 1
                    }
                    Symbol {
                        symbolName: "chevron.right.circle"
                        color: Theme.secondaryText
                        sourceSize.width: 13
                        sourceSize.height: 13
                    }
                }
                background: Item {
                    ContextMenuTrigger {
                        id: menuTrigger
                        onRequested: (x, y) => podcastLink.openMenu(x, y)
                    }
                    FocusRing { control: podcastLink }
                }
                function openMenu(x, y) {
                    if (root.episode)
                        podcastMenu.openFor(root.episode.podcastId, root.episode.podcastName, undefined, undefined,
                                            root.episode.image, podcastLink, x, y)
                }
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                Keys.onPressed: event => {
                    if (menuTrigger.isMenuKey(event)) {
                        openMenu(0, height)
                        event.accepted = true
                    }
                }
                onPressAndHold: openMenu(width / 2, height)
                onClicked: if (root.episode) root.podcastRequested(root.episode.podcastId)
            }
        }
        PlayButton {
            objectName: "episodePlayButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            Layout.bottomMargin: 18
            item: root.episode
            isCurrent: itemState.isCurrent
            isPlaying: itemState.isPlaying
            hasProgress: itemState.hasProgress
            progress: itemState.progress
            remainingTime: itemState.remainingTime
        }
    }

    ItemState { id: itemState }
    Binding {
        target: itemState
        property: "item"
        when: root.episode !== undefined && root.episode !== null
        value: root.episode
    }
    PodcastContextMenu {
        id: podcastMenu
        stack: root.stack
    }
}
