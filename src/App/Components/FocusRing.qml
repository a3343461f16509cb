import QtQuick
import Hearthlark

// Shows which control has the keyboard's focus: a ring in the accent colour around the item it is
// laid into (its parent), while `shown` holds; by default while `control` has focus from the
// keyboard, or has the focus while the keyboard is the input in use (a page that opened from the
// keyboard, a row that an arrow key made current). Put it into the control's background, or set
// its parent to the item to ring; in a list or a strip that clips, ring a cell from inside
// (an inset of 0 or more).
Rectangle {
    objectName: "focusRing"
    property Item control: parent
    property real inset: -2
    property bool shown: control !== null
                         && (control.visualFocus !== undefined ? control.visualFocus || (control.activeFocus && DesktopInput.keyboardUsed)
                                                               : control.activeFocus)

    anchors.fill: parent
    anchors.margins: inset
    radius: Theme.cornerRadius
    color: "transparent"
    border.width: 2
    border.color: Theme.accent
    visible: shown
    z: 100
}
