import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// The grid of audiobook covers of the library tab (and the author, series and home-row pages): two
// columns as wide as the grid allows, 10 apart, 20 between rows, in the order of its model. A
// cover opens the audiobook's page when clicked (or with Return on the current one; the arrow keys
// move among them); a right click or a long press asks for its context menu. Cells are made only
// for what is in view and reused, each showing its own item's live state.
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

    readonly property real columnWidth: Math.max(10, Math.floor(width / 2))

    cellWidth: columnWidth
    cellHeight: columnWidth - 5 + 20
    clip: true
    reuseItems: true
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
            // 5 on the inner side: the left column's right edge, the right column's left edge.
            x: cell.index % 2 === 0 ? 0 : 5
            width: grid.cellWidth - 5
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
