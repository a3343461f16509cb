import QtQuick
import Hearthlark

// One row of the search hits, as a list view's delegate over an item list model: the row (the
// default content) opens its page on a click or Return (activated()); a right click, a long press
// or the Menu key asks for its context menu (menuRequested()). The live roles are there for rows
// that show them.
FocusScope {
    id: root
    required property var item
    required property string itemId
    required property bool hasProgress
    required property real progress
    required property bool started
    required property real remainingTime
    required property int downloadStatus
    required property bool isCurrent
    required property bool isPlaying
    required property int index
    default property alias content: surface.data

    signal activated()
    signal menuRequested(real x, real y)

    objectName: "hit-" + itemId
    width: ListView.view ? ListView.view.width : implicitWidth
    implicitHeight: surface.childrenRect.height
    activeFocusOnTab: true
    // The section's current hit has its focus; a hit that takes the focus becomes the current one.
    focus: ListView.isCurrentItem
    onActiveFocusChanged: if (activeFocus && ListView.view) ListView.view.currentIndex = index
    Accessible.role: Accessible.ListItem
    Accessible.name: item ? item.name : ""
    Accessible.onPressAction: activated()

    // A delegate kept for reuse is hidden (it would still take clicks); reused, it shows again.
    ListView.onPooled: visible = false
    ListView.onReused: visible = true

    Keys.onReturnPressed: activated()
    Keys.onEnterPressed: activated()
    Keys.onPressed: event => {
        if (menuTrigger.isMenuKey(event)) {
            menuRequested(Theme.padding, height / 2)
            event.accepted = true
        }
    }

    Item {
        id: surface
        width: root.width
        height: root.height
    }
    TapHandler { onTapped: root.activated() }
    ContextMenuTrigger {
        id: menuTrigger
        onRequested: (x, y) => root.menuRequested(x, y)
    }
    Rectangle {
        anchors.bottom: parent.bottom
        x: Theme.padding
        width: root.width - Theme.padding
        height: 1
        color: Theme.separator
    }
    FocusRing {
        shown: root.activeFocus
        inset: 1
        radius: 3
    }
}
