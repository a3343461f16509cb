import QtQuick
import Qt5Compat.GraphicalEffects
import Hearthlark

// The artwork of anything the server lists: a square with rounded corners that loads the cover
// lazily and shows the "book" placeholder while there is no image (loading, failed, none). A
// cover of any proportions fills the square and its overflow is cut off. Every cover comes
// through the app's cover pipeline (CoverImages), which fetches server covers with the token and
// at a width that fits the square in device pixels.
Item {
    id: root
    // An ImageValue (item.image); an invalid one shows the placeholder.
    property var image
    readonly property url source: image ? CoverImages.source(image) : ""
    readonly property bool loaded: cover.status === Image.Ready
    readonly property alias imageStatus: cover.status

    implicitWidth: 100
    implicitHeight: width
    height: width

    Rectangle {
        id: placeholder
        objectName: "itemImagePlaceholder"
        anchors.fill: parent
        visible: !root.loaded
        radius: Theme.cornerRadius
        color: Qt.rgba(Theme.secondaryText.r, Theme.secondaryText.g, Theme.secondaryText.b, 0.18)
        Symbol {
            anchors.centerIn: parent
            symbolName: "book"
            color: Theme.text
            readonly property int side: Math.max(12, Math.min(28, root.width / 3))
            sourceSize.width: side
            sourceSize.height: side
        }
    }

    Image {
        id: cover
        objectName: "itemImageCover"
        anchors.fill: parent
        visible: root.loaded
        source: root.source
        asynchronous: true
        cache: true
        fillMode: Image.PreserveAspectCrop
        // In logical pixels: Qt multiplies the source size by the window's device pixel ratio
        // before it asks the provider.
        sourceSize.width: Math.ceil(root.width)
        sourceSize.height: Math.ceil(root.height)
        // Rounded corners where a shader can run; the software renderer shows a square cover.
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software && visible
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: cover.width
                height: cover.height
                radius: Theme.cornerRadius
            }
        }
    }
}
