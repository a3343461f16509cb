import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// The list of audiobook rows of the library tab (and the author and series pages), in the order of
// its model (an item list model, already filtered and sorted). Each row opens the audiobook's page
// when clicked (or with Return), keeps its play button's clicks to itself, and offers the swipe
// actions: mark finished or reset from the leading edge, download or remove the download from the
// trailing one (also from its menu: right click, Menu or Shift+F10). Rows are made only for what is
// in view and reused; each shows its own item's live state from the model's roles. Given the
// pages it leads to (`pages`, `stack`), a right click, a long press or the Menu key opens the
// audiobook's context menu in place of the row's own.
ListView {
    id: list
    objectName: "audiobooksList"
    property QtObject pages: null
    property var stack: null
    readonly property alias contextMenu: contextMenu

    signal audiobookOpened(var audiobook)

    function openContextMenu(audiobook, from, position) {
        if (!pages)
            return
        const at = from.mapToItem(list, position.x, position.y)
        contextMenu.openFor(audiobook, at.x, at.y)
    }
    AudiobookContextMenu {
        id: contextMenu
        parent: list
        pages: list.pages
        stack: list.stack
    }

    clip: true
    reuseItems: true
    // Rows are made as they come into view, not ahead of it: the first screen of a list is the
    // one the window waits for.
    cacheBuffer: 0
    // One stop for Tab: the current row (and its play button); the arrow keys walk the rows.
    activeFocusOnTab: true
    boundsBehavior: Flickable.DragAndOvershootBounds
    ScrollBar.vertical: ListScrollBar {}
    Accessible.role: Accessible.List

    delegate: SwipeActionsRow {
        id: row
        required property int index
        required item
        required property string itemId
        required property bool hasProgress
        required property real progress
        required property bool started
        required finished
        required property real remainingTime
        required downloadStatus
        required property bool isCurrent
        required property bool isPlaying

        objectName: "audiobookListRow-" + itemId
        Accessible.description: content.accessibleDescription
        Accessible.onPressAction: list.audiobookOpened(item)
        ownMenu: list.pages === null
        onContextMenuRequested: position => list.openContextMenu(row.item, row, position)
        width: ListView.view.width
        height: content.implicitHeight
        focus: ListView.isCurrentItem
        onActiveFocusChanged: if (activeFocus) ListView.view.currentIndex = index
        // A reused row shows its new audiobook closed.
        ListView.onReused: offset = 0

        Keys.onReturnPressed: list.audiobookOpened(item)
        Keys.onEnterPressed: list.audiobookOpened(item)

        AudiobookRow {
            id: content
            width: row.width
            audiobook: row.item
            hasProgress: row.hasProgress
            progress: row.progress
            started: row.started
            remainingTime: row.remainingTime
            downloadStatus: row.downloadStatus
            isCurrent: row.isCurrent
            isPlaying: row.isPlaying
            onPlayRequested: ItemActions.play(row.item)
            onContextMenuRequested: position => list.openContextMenu(row.item, content, position)

            TapHandler {
                enabled: !row.open
                onTapped: list.audiobookOpened(row.item)
            }
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: Theme.padding + 85 + 13
            height: 1
            color: Theme.separator
        }
    }
}
