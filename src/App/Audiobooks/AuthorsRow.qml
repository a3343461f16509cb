import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// The horizontal strip of author avatars of the home tab: each (W - 50) / A - 10 wide for a window
// W wide, 10 apart, the first 20 from the leading edge, so that A fill the window and the next
// begins at its trailing edge; A is four on a narrow window and more on a wider one
// (Theme.stripAmount), so that a wide window shows more avatars, not larger ones. A swipe comes
// to rest on an avatar's edge. An avatar opens the author's page (click, or Return on the current
// one; Left and Right move among them).
ListView {
    id: strip
    objectName: "authorsRow"

    signal authorOpened(var author)

    readonly property real windowWidth: Window.width > 0 ? Window.width : width
    // How many avatars fill the window.
    readonly property real shownAmount: Theme.stripAmount(windowWidth, 4)
    readonly property real avatarWidth: Math.max(10, (windowWidth - 50) / shownAmount - 10)

    Accessible.role: Accessible.List
    orientation: ListView.Horizontal
    implicitHeight: avatarWidth + 6 + 18
    height: implicitHeight
    leftMargin: 10
    rightMargin: 20
    clip: true
    reuseItems: true
    snapMode: ListView.SnapToItem
    boundsBehavior: Flickable.StopAtBounds
    activeFocusOnTab: true
    keyNavigationEnabled: true
    highlightFollowsCurrentItem: false

    Keys.onReturnPressed: if (currentItem) authorOpened(currentItem.item)
    Keys.onEnterPressed: if (currentItem) authorOpened(currentItem.item)

    delegate: Item {
        id: cell
        required property int index
        required property var item
        required property string itemId

        objectName: "authorsRowCell-" + itemId
        width: strip.avatarWidth + 10
        height: strip.height
        focus: ListView.isCurrentItem
        Accessible.role: Accessible.ListItem
        Accessible.name: item ? item.name : ""
        Accessible.onPressAction: strip.authorOpened(cell.item)

        AuthorAvatar {
            x: 10
            width: strip.avatarWidth
            author: cell.item
            TapHandler {
                onTapped: {
                    strip.currentIndex = cell.index
                    strip.authorOpened(cell.item)
                }
            }
            FocusRing {
                shown: strip.activeFocus && cell.ListView.isCurrentItem
                inset: 0
            }
        }
    }
}
