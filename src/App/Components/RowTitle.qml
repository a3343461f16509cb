import QtQuick

// The headline above a row or section of items; the title is shown as it stands.
Text {
    property string title
    // A font family for a design other than the surrounding one (for example a serif); empty
    // keeps the surrounding design.
    property string fontDesign: ""

    text: title
    textFormat: Text.PlainText
    Accessible.role: Accessible.Heading
    Accessible.name: text
    font.pixelSize: Theme.headline.pixelSize
    font.weight: Theme.headline.weight
    font.family: fontDesign.length > 0 ? fontDesign : Theme.headline.family
    color: Theme.text
    leftPadding: Theme.padding
    rightPadding: Theme.padding
    topPadding: 10
    bottomPadding: 0
}
