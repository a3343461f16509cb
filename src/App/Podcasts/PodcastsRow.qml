import QtQuick
import Hearthlark

// A home row of podcasts: covers side by side, two of them as wide as a narrow window allows with
// the first 10 px of a third showing (more of them on a wider window: Theme.stripAmount), that
// come to rest at a cover's edge. `model` is an item list model of podcasts; a cover opens the
// podcast (opened()), which loads it by its id.
ListView {
    id: row
    objectName: "podcastsRow"
    // A PodcastContextMenu for the covers.
    property var contextMenu
    signal opened(var podcast)

    // How many covers fill the window.
    readonly property real shownAmount: Theme.stripAmount(Window.width, 2)
    readonly property real coverWidth: Math.max(10, (Window.width - 30) / shownAmount - 10)

    orientation: ListView.Horizontal
    implicitHeight: coverWidth + 52
    leftMargin: 10
    rightMargin: 20
    spacing: 0
    snapMode: ListView.SnapToItem
    boundsBehavior: Flickable.StopAtBounds
    reuseItems: true
    clip: true
    keyNavigationEnabled: true
    activeFocusOnTab: true
    Accessible.role: Accessible.List

    delegate: FocusScope {
        id: cell
        required property var item
        width: row.coverWidth + 10
        height: row.height
        // A delegate kept for reuse is hidden (it would still take clicks); reused, it shows again.
        ListView.onPooled: visible = false
        ListView.onReused: visible = true

        PodcastCover {
            id: cover
            x: 10
            width: row.coverWidth
            podcast: cell.item
            focus: cell.ListView.isCurrentItem
            onClicked: row.opened(cell.item)
            onContextMenuRequested: (x, y) => { if (row.contextMenu) row.contextMenu.openForPodcast(cell.item, cover, x, y) }
        }
    }
}
