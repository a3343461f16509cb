import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// Podcasts as a grid of captioned covers in as many columns as fit covers of a sensible size
// (Theme.gridColumns; two on a narrow window), 18 px apart; cells are made only as they come into
// view. `model` is an item list model of podcasts; a cover opens the podcast's page (opened()).
GridView {
    id: grid
    objectName: "podcastsGrid"
    // A PodcastContextMenu for the covers.
    property var contextMenu
    signal opened(var podcast)

    readonly property int columns: Theme.gridColumns(width, 18)
    readonly property real coverWidth: Theme.gridCoverWidth(width, 18)

    cellWidth: Math.max(10, Math.floor(width / columns))
    cellHeight: coverWidth + 52
    reuseItems: true
    boundsBehavior: Flickable.DragOverBounds
    keyNavigationEnabled: true
    activeFocusOnTab: true
    ScrollBar.vertical: ListScrollBar {}
    Accessible.role: Accessible.List

    delegate: FocusScope {
        id: cell
        required property var item
        required property int index
        width: grid.cellWidth
        height: grid.cellHeight
        // A delegate kept for reuse is hidden (it would still take clicks); reused, it shows again.
        GridView.onPooled: visible = false
        GridView.onReused: visible = true

        PodcastCover {
            id: cover
            // The covers of a row 18 apart, the outer ones at the grid's edges.
            x: (cell.index % grid.columns) * 18 / grid.columns
            width: grid.coverWidth
            podcast: cell.item
            focus: cell.GridView.isCurrentItem
            onClicked: grid.opened(cell.item)
            onContextMenuRequested: (x, y) => { if (grid.contextMenu) grid.contextMenu.openForPodcast(cell.item, cover, x, y) }
        }
    }
}
