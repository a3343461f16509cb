import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// The horizontal strip of audiobook covers under a home row's title. Its covers are sized from the
// window's width W so that A of them fill it exactly: each (W - ((A - 1) * 10 + 40)) / A wide, 10
// apart, the first 20 from the leading edge; with more covers the next one shows its first 10
// points at the trailing edge. A is `amount` on a narrow window and more on a wider one
// (Theme.stripAmount), so that a wide window shows more covers rather than larger ones. A swipe
// comes to rest on a cover's edge. A cover opens the audiobook's page (click, or Return on the
// current one; Left and Right move among them).
ListView {
    id: strip
    objectName: "audiobooksRow"
    property int amount: 3
    // The pages the context menu leads to; without them a cover asks for its menu
    // (contextMenuRequested) and nothing opens here.
    property QtObject pages: null
    property var stack: null
    readonly property alias contextMenu: contextMenu

    signal audiobookOpened(var audiobook)
    signal contextMenuRequested(var audiobook, point position)

    readonly property real windowWidth: Window.width > 0 ? Window.width : width
    // How many covers fill the window.
    readonly property real shownAmount: Theme.stripAmount(windowWidth, Math.max(1, amount))
    readonly property real coverWidth: Math.max(10, (windowWidth - ((shownAmount - 1) * 10 + 40)) / shownAmount)

    orientation: ListView.Horizontal
    height: coverWidth
    implicitHeight: coverWidth
    leftMargin: 10
    rightMargin: 20
    spacing: 0
    clip: true
    reuseItems: true
    snapMode: ListView.SnapToItem
    boundsBehavior: Flickable.StopAtBounds
    activeFocusOnTab: true
    keyNavigationEnabled: true
    highlightFollowsCurrentItem: false

    onContextMenuRequested: (audiobook, position) => {
        if (pages)
            contextMenu.openFor(audiobook, position.x, position.y)
    }
    Keys.onPressed: event => {
        if (currentItem && (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)))) {
            const at = currentItem.mapToItem(strip, currentItem.width / 2, currentItem.height / 2)
            contextMenuRequested(currentItem.item, Qt.point(at.x, at.y))
            event.accepted = true
        }
    }
    AudiobookContextMenu {
        id: contextMenu
        parent: strip
        pages: strip.pages
        stack: strip.stack
    }

    Keys.onReturnPressed: if (currentItem) audiobookOpened(currentItem.item)
    Keys.onEnterPressed: if (currentItem) audiobookOpened(currentItem.item)

    Accessible.role: Accessible.List

    delegate: Item {
        id: cell
        required property int index
        required property var item
        required property string itemId
        required property real progress
        required property bool started
        required property int downloadStatus

        objectName: "audiobooksRowCell-" + itemId
        width: strip.coverWidth + 10
        height: strip.coverWidth
        // The current cover takes the strip's focus: a screen reader says its title.
        focus: ListView.isCurrentItem
        Accessible.role: Accessible.ListItem
        Accessible.name: item ? item.name : ""
        Accessible.onPressAction: strip.audiobookOpened(cell.item)

        AudiobookCover {
            x: 10
            width: strip.coverWidth
            item: cell.item
            progress: cell.progress
            started: cell.started
            downloadStatus: cell.downloadStatus
            onContextMenuRequested: position => strip.contextMenuRequested(cell.item, mapToItem(strip, position))
            TapHandler {
                onTapped: {
                    strip.currentIndex = cell.index
                    strip.audiobookOpened(cell.item)
                }
            }
            FocusRing {
                shown: strip.activeFocus && cell.ListView.isCurrentItem
                inset: 0
            }
        }
    }
}
