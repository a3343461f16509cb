import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// The latest episodes of a library as a plain list: one row of each episode with its cover, its
// swipe actions, its page on a click or Return, and its context menu on a right click or the Menu
// key. `model` is an item list model; `stack` the page stack the menu's pages open on.
ListView {
    id: list
    objectName: "episodesLatestList"
    property var stack
    readonly property alias contextMenu: contextMenu
    // The episode's page is to open.
    signal opened(var episode)

    EpisodeContextMenu {
        id: contextMenu
        stack: list.stack
    }

    clip: true
    reuseItems: true
    boundsBehavior: Flickable.DragOverBounds
    keyNavigationEnabled: true
    activeFocusOnTab: true
    ScrollBar.vertical: ListScrollBar {}
    Accessible.role: Accessible.List
    Accessible.name: qsTrId("title.latest")

    delegate: SwipeActionsRow {
        id: row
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

        objectName: "episode-" + itemId
        focus: ListView.isCurrentItem
        onActiveFocusChanged: if (activeFocus) ListView.view.currentIndex = index
        ownMenu: false
        onContextMenuRequested: position => contextMenu.openFor(row.item, row, position.x, position.y)
        width: ListView.view.width
        implicitHeight: 90 + 2 * 10

        // A delegate kept for reuse is hidden (it would still take clicks); reused, it shows again.
        ListView.onPooled: visible = false
        ListView.onReused: visible = true

        Keys.onReturnPressed: list.opened(row.item)
        Keys.onEnterPressed: list.opened(row.item)

        EpisodeIndependentRow {
            x: Theme.padding
            y: 10
            width: row.width - 2 * Theme.padding
            episode: row.item
            isCurrent: row.isCurrent
            isPlaying: row.isPlaying
            hasProgress: row.hasProgress
            progress: row.progress
            remainingTime: row.remainingTime
            downloadStatus: row.downloadStatus
            onPlayRequested: ItemActions.play(row.item)
        }
        TapHandler {
            enabled: !row.open
            onTapped: list.opened(row.item)
        }
        Rectangle {
            anchors.bottom: parent.bottom
            x: Theme.padding + 100
            width: row.width - x
            height: 1
            color: Theme.separator
        }
    }
}
