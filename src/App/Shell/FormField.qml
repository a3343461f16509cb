import QtQuick
import QtQuick.Controls.Basic

// A text field of the sign-in form, drawn from the app's palette in the light and the dark look.
TextField {
    // A screen reader names the field by what it asks for.
    Accessible.name: placeholderText
    color: Theme.text
    placeholderTextColor: Theme.secondaryText
    selectionColor: Theme.accent
    selectedTextColor: Theme.textOnAccent
    font: Theme.body
    background: Rectangle {
        implicitHeight: 40
        radius: 6
        color: Theme.background
        border.color: parent.activeFocus ? Theme.accent : Theme.separator
    }
}
