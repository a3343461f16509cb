import QtQuick

// The cover of an item: the image at `url` in a square with rounded corners, a plain fill while it
// loads or when there is none.
Rectangle {
    id: root
    property url url
    // The width the caller frames it to; the height follows the square shape.
    implicitWidth: 60
    implicitHeight: width
    height: width
    radius: 6
    color: Theme.separator
    clip: true

    Image {
        objectName: "itemImageCover"
        anchors.fill: parent
        source: root.url
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        sourceSize.width: Math.ceil(root.width * 2)
        sourceSize.height: Math.ceil(root.width * 2)
    }
}
