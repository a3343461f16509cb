import QtQuick
import QtQuick.Controls.Basic

// The wide play button of detail headers (PlayNowButtonStyle): spans the width it is given, and
// its background shows how much of the item has been heard, from the leading edge.
Button {
    id: control
    // The fraction heard, 0 to 1, as the caller passes it.
    property real percentage: 0

    font: Theme.headline
    topPadding: 15
    bottomPadding: 15
    leftInset: 20
    rightInset: 20
    leftPadding: 20
    rightPadding: 20

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: Theme.dark ? "black" : "white"
    }
    background: Rectangle {
        radius: Theme.cornerRadius
        color: Theme.dark ? "white" : "black"
        clip: true
        Rectangle {
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: parent.width * control.percentage
            color: Theme.secondaryFill
        }
    }
}
