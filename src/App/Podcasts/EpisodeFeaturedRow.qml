import QtQuick
import Hearthlark

// The episodes the user is in the middle of, as large cards side by side (each about two thirds of
// a narrow window wide less the margins, so that part of the next shows; on a wider window as many
// as Theme.stripAmount makes of one and a half), coming to rest at a card's edge. `model` is an
// item list model of episodes; a card opens its episode's page (opened()) and `contextMenu` (an
// EpisodeContextMenu) on a right click or the Menu key.
ListView {
    id: row
    objectName: "episodeFeaturedRow"
    property var contextMenu
    signal opened(var episode)

    // How many cards fill the window.
    readonly property real shownAmount: Theme.stripAmount(Window.width, 1.5)
    readonly property real cardWidth: Math.max(10, (Window.width - 50) / shownAmount)

    orientation: ListView.Horizontal
    implicitHeight: 325
    leftMargin: 10
    rightMargin: 10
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
        required property string itemId
        required property int index
        required property bool isCurrent
        required property bool isPlaying
        required property bool hasProgress
        required property real progress
        required property real remainingTime
        required property int downloadStatus

        objectName: "featured-" + itemId
        // 10 px before each card, 20 more after the last.
        width: 10 + row.cardWidth + (index === row.count - 1 ? 20 : 0)
        height: row.height

        // A delegate kept for reuse is hidden (it would still take clicks); reused, it shows again.
        ListView.onPooled: visible = false
        ListView.onReused: visible = true

        EpisodeFeatured {
            id: card
            x: 10
            width: row.cardWidth
            height: 325
            focus: cell.ListView.isCurrentItem
            episode: cell.item
            isCurrent: cell.isCurrent
            isPlaying: cell.isPlaying
            hasProgress: cell.hasProgress
            progress: cell.progress
            remainingTime: cell.remainingTime
            downloadStatus: cell.downloadStatus
            onClicked: row.opened(cell.item)
            onPlayRequested: ItemActions.play(cell.item)
            onContextMenuRequested: (x, y) => { if (row.contextMenu) row.contextMenu.openFor(cell.item, card, x, y) }
        }
    }
}
