import QtQuick
import Hearthlark

// The probe laid behind the header of a full-screen detail page. It follows the y position of its
// own top edge in the window (minY, negative once the header has scrolled above the window's top)
// and, on every change after the first value, sets `navigationBarVisible` to whether minY is
// above `treshold` (strictly). With a background colour it paints that colour into the gap above
// the header while the page is pulled down (minY > 0). The page reads `navigationBarVisible`
// (an alias of it is the page's own state) for its toolbar.
Item {
    id: root
    // Window coordinates, like minY (spelled so on purpose).
    property real treshold: 0
    // The header's background colour; undefined for none.
    property var backgroundColor: undefined
    property bool navigationBarVisible: false
    // The last measured position; NaN before the first.
    property real minY: NaN

    property bool _measured: false
    property var _ancestors: []

    function measure() {
        const y = root.mapToItem(null, 0, 0).y
        if (!root._measured) {
            root._measured = true
            root.minY = y
            return
        }
        if (y === root.minY)
            return
        root.minY = y
        root.navigationBarVisible = HeaderChrome.navigationBarVisible(y, root.treshold)
    }

    // The position in the window changes when this item or any item above it moves (a Flickable
    // scrolls by moving its content item).
    function follow() {
        unfollow()
        const ancestors = []
        for (let item = root; item; item = item.parent) {
            item.yChanged.connect(root.measure)
            ancestors.push(item)
        }
        root._ancestors = ancestors
    }
    function unfollow() {
        for (const item of root._ancestors) {
            if (item)
                item.yChanged.disconnect(root.measure)
        }
        root._ancestors = []
    }

    Component.onCompleted: {
        follow()
        measure()
    }
    Component.onDestruction: unfollow()
    onParentChanged: if (_measured && parent) { follow(); measure() }

    Rectangle {
        objectName: "pullDownStrip"
        readonly property bool shown: root.backgroundColor !== undefined && root.backgroundColor !== null
                                      && root.minY > 0
        visible: shown
        y: shown ? -root.minY : 0
        width: root.width
        height: shown ? root.minY : 0
        color: shown ? root.backgroundColor : "transparent"
    }
}
