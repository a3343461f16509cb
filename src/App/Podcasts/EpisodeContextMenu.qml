import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Hearthlark

// The context menu of an episode's row or card (a right click, a long press, the Menu key): a
// preview (cover, date and length, name, podcast, five lines of the description) over the
// entries: open the episode's page, open its podcast, mark it finished or reset it, download it
// or remove its download. The entries follow the episode's progress and download as they change.
// One menu serves a whole list: what it shows and does is of the episode it was opened for.
PreviewMenu {
    id: root
    objectName: "episodeContextMenu"
    // The page stack the pages open on.
    property var stack
    // An ItemHandle of the episode the menu is open for.
    property var episode

    readonly property alias state: itemState
    readonly property PodcastPages pages: PodcastPages {}

    function openFor(episode, item, x, y) {
        root.episode = episode
        openAt(item, x, y)
    }

    previewWidth: 360
    entries: !episode ? [] : [
        { "action": "episode", "text": qsTrId("episode.view"), "symbol": "waveform" },
        { "action": "podcast", "text": qsTrId("podcast.view"), "symbol": "tray.full" },
        { "divider": true },
        itemState.finished ? { "action": "unfinished", "text": qsTrId("progress.reset"), "symbol": "xmark" }
                           : { "action": "finished", "text": qsTrId("progress.complete"), "symbol": "checkmark" },
        { "divider": true },
        itemState.downloadStatus === 0 ? { "action": "download", "text": qsTrId("download"), "symbol": "arrow.down" }
        : itemState.downloadStatus > 0 ? { "action": "remove", "text": qsTrId("download.remove"), "symbol": "trash" }
        : { "divider": true },
    ].filter((entry, index, list) => !entry.divider || (index < list.length - 1 && !list[index + 1].divider))
    onChosen: index => {
        const episode = root.episode
        switch (entries[index].action) {
        case "episode": pages.openEpisode(stack, episode); break
        case "podcast": pages.openPodcastId(stack, episode.podcastId); break
        case "finished": ItemActions.setFinished(episode, true); break
        case "unfinished": ItemActions.setFinished(episode, false); break
        case "download": ItemActions.download(episode); break
        case "remove": ItemActions.removeDownload(episode); break
        }
    }

    ItemState { id: itemState }
    // The menu is made before it is first opened for an episode.
    Binding {
        target: itemState
        property: "item"
        when: root.episode !== undefined && root.episode !== null
        value: root.episode
    }

    ColumnLayout {
        width: parent.width
        spacing: 10
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 4
            spacing: 10
            ItemImage {
                objectName: "previewCover"
                Layout.preferredWidth: 75
                Layout.preferredHeight: 75
                image: root.episode ? root.episode.image : undefined
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                EpisodeDateAndLength {
                    objectName: "previewDate"
                    Layout.fillWidth: true
                    episode: root.episode
                }
                Text {
                    objectName: "previewName"
                    Layout.fillWidth: true
                    text: root.episode ? root.episode.name : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    font: Theme.headline
                    color: Theme.text
                }
                Text {
                    objectName: "previewPodcast"
                    Layout.fillWidth: true
                    text: root.episode ? root.episode.podcastName : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Theme.subheadline
                    color: Theme.secondaryText
                }
            }
        }
        Text {
            objectName: "previewDescription"
            Layout.fillWidth: true
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            Layout.bottomMargin: 6
            text: !root.episode ? ""
                  : root.episode.hasDescriptionText ? root.episode.descriptionText : qsTrId("description.unavailable")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 5
            elide: Text.ElideRight
            font: Theme.body
            color: Theme.text
        }
    }
}
