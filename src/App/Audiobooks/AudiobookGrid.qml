import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// The grid of audiobook covers of the library tab (and the author, series and home-row pages): as
// many columns as fit covers of a sensible size (Theme.gridColumns; two on a narrow window), 10
// apart, 20 between rows, in the order of its model. A cover opens the audiobook's page when
// clicked (or with Return on the current one; the arrow keys move among them); a right click or a
// long press asks for its context menu. Cells are made only for what is in view and reused, each
// showing its own item's live state.
GridView {
    id: grid
    objectName: "audiobookGrid"
    // The pages the context menu leads to; without them a cover asks for its menu
    // (contextMenuRequested) and nothing opens here.
    property QtObject pages: null
    property var stack: null
    readonly property alias contextMenu: contextMenu

    signal audiobookOpened(var audiobook)
    signal contextMenuRequested(var audiobook, point position)

    readonly property int columns: Theme.gridColumns(width, 10)
    readonly property real coverWidth: Theme.gridCoverWidth(width, 10)

    cellWidth: Math.max(10, Math.floor(width / columns))
    cellHeight: coverWidth + 20
    clip: true
    reuseItems: true
    // Covers are made as they come into view, not ahead of it (as in AudiobooksList).
    cacheBuffer: 0
    activeFocusOnTab: true
    keyNavigationEnabled: true
    ScrollBar.vertical: ListScrollBar {}
    Accessible.role: Accessible.List

    onContextMenuRequested: (audiobook, position) => {
        if (pages)
            contextMenu.openFor(audiobook, position.x, position.y)
    }
    Keys.onPressed: event => {
        if (currentItem && (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)))) {
            const at = currentItem.mapToItem(grid, currentItem.width / 2, currentItem.height / 2)
            contextMenuRequested(currentItem.item, Qt.point(at.x, at.y))
            event.accepted = true
        }
    }
    AudiobookContextMenu {
        id: contextMenu
        parent: grid
        pages: grid.pages
        stack: grid.stack
    }

    Keys.onReturnPressed: if (currentItem) audiobookOpened(currentItem.item)
    Keys.onEnterPressed: if (currentItem) audiobookOpened(currentItem.item)

    delegate: Item {
        id: cell
        required property int index
        required property var item
        required property string itemId
        required property real progress
        required property bool started
        required property int downloadStatus

        objectName: "audiobookGridCell-" + itemId
        width: grid.cellWidth
        height: grid.cellHeight
        focus: GridView.isCurrentItem
        Accessible.role: Accessible.ListItem
        Accessible.name: item ? item.name : ""
        Accessible.onPressAction: grid.audiobookOpened(cell.item)

        AudiobookCover {
            id: cover
            // The covers of a row 10 apart, the outer ones at the grid's edges.
            x: (cell.index % grid.columns) * 10 / grid.columns
            width: grid.coverWidth
            item: cell.item
            progress: cell.progress
            started: cell.started
            downloadStatus: cell.downloadStatus
            onContextMenuRequested: position => grid.contextMenuRequested(cell.item, mapToItem(grid, position))

            TapHandler {
                onTapped: {
                    grid.currentIndex = cell.index
                    grid.audiobookOpened(cell.item)
                }
            }
            FocusRing {
                shown: grid.activeFocus && cell.GridView.isCurrentItem
                inset: 0
            }
        }
    }
}
