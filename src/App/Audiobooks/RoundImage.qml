import QtQuick
import Qt5Compat.GraphicalEffects
import Hearthlark

// An item's image cut to a circle (authors): ItemImage, placeholder included, as wide as it is
// given and as high.
Item {
    id: root
    // An ImageValue; an invalid one shows the placeholder.
    property var image
    // The item's name, for the tooltip.
    property string title: ""

    implicitWidth: 60
    implicitHeight: width
    height: width

    ItemImage {
        id: picture
        width: root.width
        image: root.image
        title: root.title
        // The name is under the picture.
        titleOnPlaceholder: false
        // Where a shader can run; the software renderer shows the square.
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: picture.width
                height: picture.height
                radius: width / 2
            }
        }
    }
}
