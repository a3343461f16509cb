import QtQuick

// Shows which control has the keyboard's focus: a ring in the accent colour around the item it is
// laid into (its parent), while `shown` holds; by default while `control` has focus from the
// keyboard. Put it into the control's background, or set its parent to the item to ring.
Rectangle {
    property Item control: parent
    property real inset: -2
    property bool shown: control !== null
                         && (control.visualFocus !== undefined ? control.visualFocus : control.activeFocus)

    anchors.fill: parent
    anchors.margins: inset
    radius: Theme.cornerRadius
    color: "transparent"
    border.width: 2
    border.color: Theme.accent
    visible: shown
    z: 100
}
