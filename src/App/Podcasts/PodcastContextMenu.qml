import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Hearthlark

// The context menu of a podcast's cover or row, and of the podcast link on an episode's page (a
// right click, a long press, the Menu key): a preview (cover, name, author, seven lines of the
// description) over the entries: open the podcast, then its episode filter, order and direction,
// as stored when the menu opens; a choice is stored for the podcast at once. One menu serves a
// whole list: what it shows and changes is of the podcast it was opened for (`model`).
PreviewMenu {
    id: root
    objectName: "podcastContextMenu"
    // The page stack the podcast opens on.
    property var stack
    // What the preview shows: the podcast's id and name, and its cover.
    property string podcastId
    property string name
    property var image
    readonly property alias model: model

    readonly property PodcastPages pages: PodcastPages {}

    // Opens for a podcast. `author` and `description` are what the caller knows (undefined: not
    // known; the episode page knows neither, and has `model` fetch them when it appears).
    function openFor(podcastId, name, author, description, image, item, x, y) {
        root.podcastId = podcastId
        root.name = name
        root.image = image
        model.show(podcastId, author, description)
        model.opened()
        openAt(item, x, y)
    }
    // The same for a podcast's ItemHandle.
    function openForPodcast(podcast, item, x, y) {
        openFor(podcast.id, podcast.name, podcast.hasAuthor ? podcast.author : undefined,
                podcast.hasDescription ? podcast.description : undefined, podcast.image, item, x, y)
    }

    previewWidth: 300
    entries: [{ "text": qsTrId("podcast.view"), "symbol": "tray.full" }, { "divider": true }]
             .concat(model.filterSort.entries)
    onChosen: index => {
        if (index === 0)
            pages.openPodcastId(stack, podcastId)
        else if (index >= 2)
            model.filterSort.trigger(index - 2)
    }

    PodcastContextMenuModel { id: model }

    ColumnLayout {
        width: parent.width
        spacing: 4
        ItemImage {
            objectName: "previewCover"
            Layout.preferredWidth: 50
            Layout.preferredHeight: 50
            Layout.margins: 4
            image: root.image
        }
        Text {
            objectName: "previewName"
            Layout.fillWidth: true
            Layout.topMargin: 6
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            text: root.name
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.headline
            color: Theme.text
        }
        Text {
            objectName: "previewAuthor"
            Layout.fillWidth: true
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            visible: model.hasAuthor
            text: model.author
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.subheadline
            color: Theme.secondaryText
        }
        Text {
            objectName: "previewDescription"
            Layout.fillWidth: true
            Layout.topMargin: 6
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            Layout.bottomMargin: 6
            visible: model.hasDescription
            // Descriptions come as HTML: the preview shows their text, never their markup.
            text: visible ? RichText.plainText(model.description) : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 7
            elide: Text.ElideRight
            font: Theme.body
            color: Theme.text
        }
    }
}
