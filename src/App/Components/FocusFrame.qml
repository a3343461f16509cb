import QtQuick
import Hearthlark

// The visible keyboard focus of a control: an accent ring just outside the item it is laid over
// (its parent unless `target` is set), shown while `shown` holds.
Rectangle {
    property Item target: parent
    property bool shown: false
    property real radiusOfTarget: Theme.cornerRadius

    parent: target
    anchors.fill: parent
    anchors.margins: -3
    radius: radiusOfTarget + 3
    color: "transparent"
    border.color: Theme.accent
    border.width: 2
    visible: shown
    z: 100
}
