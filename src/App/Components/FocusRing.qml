import QtQuick

// Shows which control has the keyboard's focus: a ring in the accent colour around `control`
// while it has focus from the keyboard. Put it into the control's background.
Rectangle {
    property Item control: parent
    property real inset: -2

    anchors.fill: parent
    anchors.margins: inset
    radius: Theme.cornerRadius
    color: "transparent"
    border.width: 2
    border.color: Theme.accent
    visible: control !== null && (control.visualFocus !== undefined ? control.visualFocus : control.activeFocus)
}
