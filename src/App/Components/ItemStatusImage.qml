import QtQuick
import Hearthlark

// The cover of any listed item with its status marks over it (StatusOverlay): the listening
// progress and whether it is downloaded. The caller frames it; it stays square. The live state
// comes in as plain properties (a row binds `model.progress`, a header `itemState.progress`).
Item {
    id: root
    // An ItemHandle.
    property var item
    property real progress: 0
    property bool started: false
    property int downloadStatus: -1

    readonly property alias overlay: overlay
    readonly property alias image: image

    implicitWidth: 100
    implicitHeight: width
    height: width

    ItemImage {
        id: image
        anchors.left: parent.left
        anchors.top: parent.top
        width: parent.width
        image: root.item ? root.item.image : undefined
        title: root.item ? root.item.name : ""
        subtitle: root.item && root.item.hasAuthor ? root.item.author : ""
    }
    StatusOverlay {
        id: overlay
        anchors.fill: parent
        progress: root.progress
        started: root.started
        downloadStatus: root.downloadStatus
    }
}
