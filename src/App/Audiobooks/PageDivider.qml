import QtQuick
import Hearthlark

// The line between the sections of a detail page, inset by the page's padding, 10 above and below.
Item {
    width: parent ? parent.width : 0
    height: 21
    Rectangle {
        x: Theme.padding
        y: 10
        width: parent.width - 2 * Theme.padding
        height: 1
        color: Theme.separator
    }
}
