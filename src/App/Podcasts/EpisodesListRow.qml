import QtQuick
import Hearthlark

// One entry of a podcast's episode list (the podcast page, all episodes), as a list view's
// delegate over an item list model: the episode's text row with its swipe actions (finished or
// reset, download or remove), opening the episode's page on a click or Return, and the list's
// episode context menu (`contextMenu`) on a right click or the Menu key.
SwipeActionsRow {
    id: root
    required item
    required property string itemId
    required property bool isCurrent
    required property bool isPlaying
    required property bool hasProgress
    required property real progress
    required property real remainingTime
    required finished
    required downloadStatus
    required property int index

    // The list's EpisodeContextMenu.
    property var contextMenu

    // The episode's page is to open.
    signal opened(var episode)

    objectName: "episode-" + itemId
    // The list's current episode has its focus; one that takes the focus becomes the current one.
    focus: ListView.isCurrentItem
    onActiveFocusChanged: if (activeFocus && ListView.view) ListView.view.currentIndex = index
    ownMenu: false
    onContextMenuRequested: position => { if (contextMenu) contextMenu.openFor(item, root, position.x, position.y) }
    // A column that reads well, centred in a wide window.
    width: ListView.view ? Math.min(ListView.view.width, Theme.readableWidth + 30) : implicitWidth
    x: ListView.view ? (ListView.view.width - width) / 2 : 0
    implicitHeight: row.implicitHeight + 10

    // A delegate kept for reuse is hidden (it would still take clicks); reused, it shows again.
    ListView.onPooled: visible = false
    ListView.onReused: visible = true

    Keys.onReturnPressed: root.opened(root.item)
    Keys.onEnterPressed: root.opened(root.item)

    EpisodeRow {
        id: row
        x: 15
        y: 5
        width: root.width - 30
        episode: root.item
        isCurrent: root.isCurrent
        isPlaying: root.isPlaying
        hasProgress: root.hasProgress
        progress: root.progress
        remainingTime: root.remainingTime
        downloadStatus: root.downloadStatus
        onPlayRequested: ItemActions.play(root.item)
    }
    TapHandler {
        enabled: !root.open
        onTapped: root.opened(root.item)
    }
    Rectangle {
        anchors.bottom: parent.bottom
        x: 15
        width: root.width - 15
        height: 1
        color: Theme.separator
    }
}
