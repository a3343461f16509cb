import QtQuick
import QtQuick.Controls.Basic

// The big filled button of the sign-in flow (LargeButtonStyle): white headline text on the accent
// colour, 12 points above and below, 45 beside, rounded corners of 7. Pressing it changes nothing
// of its look.
Button {
    id: control
    // A symbol shown before the text, by name (empty: none).
    property string symbol: ""

    topPadding: 12
    bottomPadding: 12
    leftPadding: 45
    rightPadding: 45
    font: Theme.headline

    contentItem: Row {
        spacing: 8
        Symbol {
            visible: control.symbol.length > 0
            anchors.verticalCenter: parent.verticalCenter
            symbolName: control.symbol
            color: Theme.textOnAccent
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            textFormat: Text.PlainText
            font: control.font
            color: Theme.textOnAccent
        }
    }
    background: Rectangle {
        radius: Theme.cornerRadius
        color: Theme.accent
        FocusRing { control: control; inset: -3 }
    }
}
