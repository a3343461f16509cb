import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Hearthlark

// The page of one episode: its cover, name, podcast, the listen button and the description.
// Opened with the episode in hand ({ episode: <ItemHandle> }); it loads nothing.
Item {
    id: root
    objectName: "episodeView"
    // An ItemHandle of the episode.
    property var episode

    ItemState {
        id: itemState
        item: root.episode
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
            title: root.episode ? root.episode.name : ""
        }
        Flickable {
            id: flickable
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: content.implicitHeight + safeArea.bottomPadding
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            ColumnLayout {
                id: content
                x: Theme.padding
                width: flickable.width - 2 * Theme.padding
                spacing: 10
                ItemImage {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 16
                    Layout.preferredWidth: 150
                    Layout.preferredHeight: 150
                    image: root.episode ? root.episode.image : undefined
                }
                Text {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: !root.episode ? ""
                          : (root.episode.hasReleaseDate ? root.episode.formattedReleaseDate + " \u2022 " : "")
                            + Durations.formatDurationShort(root.episode.duration, false, false)
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.caption.pixelSize
                    font.capitalization: Font.SmallCaps
                    color: Theme.secondaryText
                }
                Text {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: root.episode ? root.episode.name : ""
                    textFormat: Text.PlainText
                    font.pixelSize: 20
                    font.bold: true
                    color: Theme.text
                }
                Text {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: root.episode ? root.episode.podcastName : ""
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: Theme.secondaryText
                }
                PlayButton {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.bottomMargin: 10
                    item: root.episode
                    isCurrent: itemState.isCurrent
                    isPlaying: itemState.isPlaying
                    hasProgress: itemState.hasProgress
                    progress: itemState.progress
                    remainingTime: itemState.remainingTime
                }
                Description {
                    Layout.fillWidth: true
                    Layout.bottomMargin: 16
                    description: root.episode && root.episode.hasDescription ? root.episode.description : undefined
                }
            }
        }
    }
}
