import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Hearthlark

// One card of the featured row: drawn from the episode's cover alone (a blurred, enlarged copy
// filling the card, the sharp cover along its top), a dark gradient rising from the bottom, and
// on it in white the release date, the name, three lines of the description and a line with the
// highlighted play button and the download mark.
FocusScope {
    id: root
    // An ItemHandle of the episode.
    property var episode
    // The episode's live state.
    property bool isCurrent: false
    property bool isPlaying: false
    property bool hasProgress: false
    property real progress: 0
    property real remainingTime: 0
    property int downloadStatus: -1

    signal clicked()
    signal playRequested()
    // A right click, a long press or the Menu key, at a point of the card.
    signal contextMenuRequested(real x, real y)

    readonly property bool shaders: GraphicsInfo.api !== GraphicsInfo.Software

    implicitWidth: 226
    implicitHeight: 325
    Accessible.role: Accessible.ListItem
    Accessible.name: episode ? episode.name : ""
    Accessible.description: episode ? (episode.formattedReleaseDate ?? "") : ""
    Accessible.onPressAction: clicked()

    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Keys.onPressed: event => {
        if (menuTrigger.isMenuKey(event)) {
            contextMenuRequested(Theme.padding, height / 2)
            event.accepted = true
        }
    }

    Item {
        id: card
        anchors.fill: parent
        layer.enabled: root.shaders
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: card.width
                height: card.height
                radius: Theme.cornerRadius
            }
        }
        clip: true

        Rectangle {
            anchors.fill: parent
            color: "#333"
        }
        ItemImage {
            id: backdrop
            objectName: "featuredBackdrop"
            width: parent.height
            image: root.episode ? root.episode.image : undefined
            layer.enabled: root.shaders
            layer.effect: FastBlur { radius: 25 }
        }
        ItemImage {
            id: cover
            objectName: "featuredCover"
            width: parent.width
            image: root.episode ? root.episode.image : undefined
            title: root.episode ? root.episode.name : ""
            // The name is on the card.
            titleOnPlaceholder: false
            // The sharp cover fades out towards its bottom edge.
            layer.enabled: root.shaders
            layer.effect: OpacityMask {
                maskSource: Rectangle {
                    width: cover.width
                    height: cover.height
                    gradient: Gradient {
                        GradientStop { position: 0; color: "black" }
                        GradientStop { position: 0.5; color: "black" }
                        GradientStop { position: 1; color: "transparent" }
                    }
                }
            }
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0) }
                GradientStop { position: 0.5; color: Qt.rgba(0, 0, 0, 0.5) }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.75) }
            }
        }
        TapHandler { onTapped: root.clicked() }
        ContextMenuTrigger {
            id: menuTrigger
            onRequested: (x, y) => root.contextMenuRequested(x, y)
        }

        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: Theme.padding
            spacing: 4
            Text {
                objectName: "featuredDate"
                Layout.fillWidth: true
                visible: root.episode !== undefined && root.episode.hasReleaseDate
                text: visible ? root.episode.formattedReleaseDate : ""
                textFormat: Text.PlainText
                font.pixelSize: Theme.subheadline.pixelSize
                font.capitalization: Font.SmallCaps
                color: Qt.rgba(1, 1, 1, 0.7)
            }
            Text {
                objectName: "featuredName"
                Layout.fillWidth: true
                text: root.episode ? root.episode.name : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.headline
                color: "white"
            }
            Text {
                id: description
                objectName: "featuredDescription"
                Layout.fillWidth: true
                // Three lines' room, whatever the description holds.
                Layout.preferredHeight: descriptionMetrics.height * 3
                text: root.episode ? root.episode.descriptionText : ""
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                elide: Text.ElideRight
                maximumLineCount: 3
                verticalAlignment: Text.AlignTop
                font: Theme.subheadline
                color: "white"
                FontMetrics {
                    id: descriptionMetrics
                    font: description.font
                }
            }
            RowLayout {
                Layout.fillWidth: true
                EpisodePlayButton {
                    objectName: "playButton"
                    highlighted: true
                    item: root.episode
                    isCurrent: root.isCurrent
                    isPlaying: root.isPlaying
                    hasProgress: root.hasProgress
                    progress: root.progress
                    remainingTime: root.remainingTime
                    onClicked: root.playRequested()
                }
                Item { Layout.fillWidth: true }
                DownloadIndicator {
                    downloadStatus: root.downloadStatus
                }
            }
        }
    }
    FocusRing {
        shown: root.activeFocus
        inset: 0
    }
}
