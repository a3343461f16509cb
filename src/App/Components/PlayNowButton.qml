import QtQuick
import QtQuick.Controls.Basic

// The wide play button of detail headers (PlayNowButtonStyle): spans the width it is given, and
// its background shows how much of the item has been heard, from the leading edge, inside its
// rounded corners. The background stands 20 in from each side; the label keeps 20 more inside it.
Button {
    id: control
    // The fraction heard, 0 to 1, as the caller passes it.
    property real percentage: 0

    font: Theme.headline
    topPadding: 15
    bottomPadding: 15
    leftInset: 20
    rightInset: 20
    leftPadding: leftInset + 20
    rightPadding: rightInset + 20

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: Theme.dark ? "black" : "white"
    }
    background: Rectangle {
        id: ground
        radius: Theme.cornerRadius
        color: Theme.dark ? "white" : "black"
        // The part heard: the button's own rounded shape, cut off at the fraction.
        Item {
            objectName: "playButtonFill"
            width: Math.max(0, Math.min(1, control.percentage)) * ground.width
            height: ground.height
            clip: true
            Rectangle {
                width: ground.width
                height: ground.height
                radius: ground.radius
                color: Theme.secondaryFill
            }
        }
    }
}
