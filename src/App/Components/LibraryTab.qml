import QtQuick
import Hearthlark

// One tab of a library's root screen: its label and symbol for the tab bar, its own page stack
// that starts at `page`, and its own mini player bar (with its own full-screen player) over the
// bottom of the stack. Pages are opened on the stack of the tab they were opened from; scrolling
// pages keep the bar's room at their bottom (NowPlayingBarSafeAreaModel). The stack and the bar
// are made when the tab is first shown (LibraryTabView sets `shown`), so that a start builds only
// the tab on screen; until then `stack` and `nowPlayingBar` are null.
Item {
    id: tab
    property string title
    property string symbol
    property Component page
    property bool shown: false
    readonly property PageStack stack: content.item ? content.item.stack : null
    readonly property NowPlayingBar nowPlayingBar: content.item ? content.item.nowPlayingBar : null

    Loader {
        id: content
        anchors.fill: parent
        active: tab.shown
        sourceComponent: Item {
            readonly property alias stack: stack
            readonly property alias nowPlayingBar: nowPlayingBar

            PageStack {
                id: stack
                anchors.fill: parent
                initialItem: tab.page
            }

            NowPlayingBar {
                id: nowPlayingBar
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
            }
        }
    }
}
