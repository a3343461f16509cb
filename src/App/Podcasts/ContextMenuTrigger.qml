import QtQuick
import Hearthlark

// Asks for the context menu of the item it fills: a right click, or a long press on a touch
// screen (requested(), at the point in the item). The item's own key handler asks for it on the
// Menu key and Shift+F10 (isMenuKey()).
Item {
    id: root
    signal requested(real x, real y)

    function isMenuKey(event) {
        return event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))
    }

    anchors.fill: parent

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: eventPoint => root.requested(eventPoint.position.x, eventPoint.position.y)
    }
    TapHandler {
        acceptedDevices: PointerDevice.TouchScreen
        onLongPressed: root.requested(point.position.x, point.position.y)
    }
}
