import QtQuick
import QtQuick.Layouts
import Hearthlark

// The text row of an episode in its podcast's lists (no cover: every row is of the same podcast):
// the release date, the name, two lines of the description's text, and a line with the play
// button and the download mark. It adds no padding of its own unless asked to; the list around it
// gives it its room.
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
    property int horizontalPadding: 0
    property int verticalPadding: 0

    // The play button was clicked.
    signal playRequested()

    implicitWidth: 300
    implicitHeight: layout.implicitHeight + 2 * verticalPadding

    ColumnLayout {
        id: layout
        x: root.horizontalPadding
        y: root.verticalPadding
        width: parent.width - 2 * root.horizontalPadding
        spacing: 4
        Text {
            objectName: "episodeDate"
            Layout.fillWidth: true
            text: root.episode ? root.episode.formattedReleaseDate ?? "" : ""
            textFormat: Text.PlainText
            font.pixelSize: Theme.subheadline.pixelSize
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
            visible: root.episode !== undefined && root.episode.hasDescriptionText === true
            text: visible ? root.episode.descriptionText : ""
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
            maximumLineCount: 2
            font.pixelSize: 16
            color: Theme.secondaryText
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            Layout.bottomMargin: 10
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
