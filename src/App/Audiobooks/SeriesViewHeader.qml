import QtQuick
import Hearthlark

// The head of a series page: up to five of the series' covers fanned out behind one another (the
// first in front, 200 wide; the second and third 175 wide, 50 to the left and right; the fourth
// and fifth 140 wide, 90 to the left and right), over the series' name. Nothing for a series whose
// books have no covers.
Item {
    id: root
    objectName: "seriesHeader"
    // An ItemHandle of the series.
    property var series
    readonly property var images: series ? series.images : []
    readonly property int shownCount: Math.min(images.length, 5)
    readonly property var widths: [200, 175, 175, 140, 140]
    readonly property var offsets: [0, -50, 50, -90, 90]

    visible: shownCount > 0
    implicitHeight: visible ? fan.height + name.implicitHeight + 24 : 0

    Item {
        id: fan
        objectName: "seriesCoverFan"
        y: 8
        width: parent.width
        height: 200
        Repeater {
            model: root.shownCount
            delegate: ItemImage {
                required property int index
                // Drawn from the last to the first, so that the first lies in front.
                readonly property int k: root.shownCount - 1 - index
                objectName: "seriesFanCover" + k
                z: index
                width: root.widths[k]
                height: width
                x: (fan.width - width) / 2 + root.offsets[k]
                y: (fan.height - height) / 2
                image: root.images[k]
            }
        }
    }
    Text {
        id: name
        objectName: "seriesName"
        anchors.top: fan.bottom
        anchors.topMargin: 8
        x: Theme.padding
        width: parent.width - 2 * Theme.padding
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: root.series ? root.series.name : ""
        textFormat: Text.PlainText
        font: Theme.serifHeadline
        color: Theme.text
    }
}
