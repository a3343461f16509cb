import QtQuick
import Hearthlark

// The cover of one audiobook wherever audiobooks are listed (grids, home rows, rows): its cover
// with the listening-progress marker and the downloaded mark, square, as wide as its container
// makes it. A right click or a long press asks for the audiobook's context menu
// (contextMenuRequested, at a point of the cover).
ItemStatusImage {
    id: cover
    objectName: "audiobookCover"

    signal contextMenuRequested(point position)

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: eventPoint => cover.contextMenuRequested(eventPoint.position)
    }
    TapHandler {
        acceptedButtons: Qt.LeftButton
        acceptedDevices: PointerDevice.TouchScreen | PointerDevice.Stylus
        onLongPressed: cover.contextMenuRequested(point.position)
    }
}
