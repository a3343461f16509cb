import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// The grid of series tiles of the series tab: as many columns as fit tiles of a sensible size
// (Theme.gridColumns; two on a narrow window), 10 apart, 20 between rows, in the order of its
// model. A tile opens the series' page when clicked (or with Return on the current one; the arrow
// keys move among them).
GridView {
    id: grid
    objectName: "seriesGrid"

    signal seriesOpened(var series)

    readonly property int columns: Theme.gridColumns(width, 10)
    readonly property real coverWidth: Theme.gridCoverWidth(width, 10)
    // The name's line below each tile.
    readonly property real nameHeight: 26

    cellWidth: Math.max(10, Math.floor(width / columns))
    cellHeight: coverWidth + nameHeight + 20
    clip: true
    reuseItems: true
    activeFocusOnTab: true
    keyNavigationEnabled: true
    ScrollBar.vertical: ListScrollBar {}
    Accessible.role: Accessible.List

    Keys.onReturnPressed: if (currentItem) seriesOpened(currentItem.item)
    Keys.onEnterPressed: if (currentItem) seriesOpened(currentItem.item)

    delegate: Item {
        id: cell
        required property int index
        required property var item
        required property string itemId

        objectName: "seriesGridCell-" + itemId
        width: grid.cellWidth
        height: grid.cellHeight
        focus: GridView.isCurrentItem
        Accessible.role: Accessible.ListItem
        Accessible.name: item ? item.name : ""
        Accessible.onPressAction: grid.seriesOpened(cell.item)

        SeriesCover {
            id: cover
            x: (cell.index % grid.columns) * 10 / grid.columns
            width: grid.coverWidth
            series: cell.item
            TapHandler {
                onTapped: {
                    grid.currentIndex = cell.index
                    grid.seriesOpened(cell.item)
                }
            }
            FocusRing {
                shown: grid.activeFocus && cell.GridView.isCurrentItem
                inset: 0
            }
        }
    }
}
