import QtQuick
import Hearthlark

// Episodes of several podcasts in a table that scrolls sideways one column at a time: `amount`
// rows, each column nearly as wide as a narrow window (its next column's first 10 px showing; on a
// wider window as many columns as Theme.stripAmount makes of one fill it, or as many as the table
// has when they are fewer), filled top to bottom, coming to rest at a column's edge. `model` is an
// item list model of episodes; a row opens its episode's page (opened()) and `contextMenu` (an
// EpisodeContextMenu) on a right click or the Menu key.
GridView {
    id: table
    objectName: "episodesTable"
    property int amount: 2
    property var contextMenu
    signal opened(var episode)

    // How many columns fill the window: no more than the table has, once more than one fits.
    readonly property real shownAmount: Math.max(1, Math.min(Theme.stripAmount(Window.width, 1),
                                                             Math.ceil(count / Math.max(1, amount))))
    readonly property real columnWidth: Math.max(10, (Window.width - 30) / shownAmount)
    readonly property int rowSpacing: 8

    flow: GridView.FlowTopToBottom
    cellWidth: columnWidth
    cellHeight: 90 + rowSpacing
    implicitHeight: amount * cellHeight
    leftMargin: 10
    rightMargin: 20
    snapMode: GridView.SnapToRow
    boundsBehavior: Flickable.StopAtBounds
    reuseItems: true
    clip: true
    keyNavigationEnabled: true
    activeFocusOnTab: true
    Accessible.role: Accessible.List

    delegate: FocusScope {
        id: cell
        required property var item
        required property string itemId
        required property bool isCurrent
        required property bool isPlaying
        required property bool hasProgress
        required property real progress
        required property real remainingTime
        required property int downloadStatus

        objectName: "episode-" + itemId
        width: table.cellWidth
        height: table.cellHeight
        focus: GridView.isCurrentItem
        Accessible.role: Accessible.ListItem
        Accessible.name: item ? item.name : ""
        Accessible.description: row.accessibleDescription
        Accessible.onPressAction: table.opened(cell.item)

        // A delegate kept for reuse is hidden (it would still take clicks); reused, it shows again.
        GridView.onPooled: visible = false
        GridView.onReused: visible = true

        Keys.onReturnPressed: table.opened(cell.item)
        Keys.onEnterPressed: table.opened(cell.item)
        Keys.onPressed: event => {
            if (menuTrigger.isMenuKey(event)) {
                cell.openMenu(Theme.padding, cell.height / 2)
                event.accepted = true
            }
        }
        function openMenu(x, y) {
            if (table.contextMenu)
                table.contextMenu.openFor(cell.item, cell, x, y)
        }

        EpisodeIndependentRow {
            id: row
            x: 10
            width: parent.width - 10
            height: 90
            episode: cell.item
            isCurrent: cell.isCurrent
            isPlaying: cell.isPlaying
            hasProgress: cell.hasProgress
            progress: cell.progress
            remainingTime: cell.remainingTime
            downloadStatus: cell.downloadStatus
            onPlayRequested: ItemActions.play(cell.item)
            TapHandler { onTapped: table.opened(cell.item) }
            ContextMenuTrigger {
                id: menuTrigger
                onRequested: (x, y) => cell.openMenu(x + 10, y)
            }
            FocusRing {
                shown: cell.activeFocus
                inset: 0
            }
        }
    }
}
