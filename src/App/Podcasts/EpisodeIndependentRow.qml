import QtQuick
import QtQuick.Layouts
import Hearthlark

// The row of an episode among episodes of several podcasts (the latest episodes, the home tab's
// tables): 90 px high, the episode's cover at the leading edge, the release date, the name, a line
// of the description's text, and the play button and download mark at the bottom.
Item {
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

    signal playRequested()

    // What a screen reader says of the row beside its title: the release date.
    readonly property string accessibleDescription: episode ? (episode.formattedReleaseDate ?? "") : ""

    implicitWidth: 300
    implicitHeight: 90

    RowLayout {
        anchors.fill: parent
        spacing: 10
        ItemImage {
            objectName: "episodeCover"
            Layout.preferredWidth: 90
            Layout.preferredHeight: 90
            Layout.alignment: Qt.AlignVCenter
            image: root.episode ? root.episode.image : undefined
            title: root.episode ? root.episode.name : ""
            // The name is beside the cover.
            titleOnPlaceholder: false
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 2
            Text {
                objectName: "episodeDate"
                Layout.fillWidth: true
                text: root.episode ? root.episode.formattedReleaseDate : ""
                textFormat: Text.PlainText
                font.pixelSize: Theme.caption.pixelSize
                font.capitalization: Font.SmallCaps
                color: Theme.secondaryText
            }
            Text {
                objectName: "episodeName"
                Layout.fillWidth: true
                text: root.episode ? root.episode.name : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.headline
                color: Theme.text
            }
            Text {
                objectName: "episodeDescription"
                Layout.fillWidth: true
                visible: root.episode !== undefined && root.episode.hasDescriptionText
                text: visible ? root.episode.descriptionText : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.caption
                color: Theme.secondaryText
            }
            Item { Layout.fillHeight: true }
            RowLayout {
                Layout.fillWidth: true
                EpisodePlayButton {
                    objectName: "playButton"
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
}
