import QtQuick
import Hearthlark

// The tile of one series, drawn from its books' covers: no cover, the placeholder; one to three,
// the first; four or more, the first four as a two-by-two mosaic (10 between its rows). The
// series' name below, on one line, in the serif design. As wide as it is given.
Column {
    id: tile
    objectName: "seriesCover"
    // An ItemHandle of the series.
    property var series

    readonly property var images: series ? series.images : []
    readonly property bool mosaic: images.length > 3

    spacing: 6

    Item {
        width: tile.width
        height: width
        ItemImage {
            objectName: "seriesCoverImage"
            visible: !tile.mosaic
            width: parent.width
            image: tile.images.length > 0 ? tile.images[0] : undefined
            title: tile.series ? tile.series.name : ""
            // The name is under the tile.
            titleOnPlaceholder: false
        }
        Grid {
            objectName: "seriesCoverMosaic"
            visible: tile.mosaic
            anchors.centerIn: parent
            columns: 2
            columnSpacing: 8
            rowSpacing: 10
            readonly property real side: Math.max(0, Math.min((tile.width - columnSpacing) / 2, (tile.width - rowSpacing) / 2))
            Repeater {
                model: tile.mosaic ? 4 : 0
                ItemImage {
                    required property int index
                    width: parent.side
                    image: tile.images[index]
                    title: tile.series ? tile.series.name : ""
                }
            }
        }
    }
    Text {
        objectName: "seriesCoverName"
        width: tile.width
        horizontalAlignment: Text.AlignHCenter
        text: tile.series ? tile.series.name : ""
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.family: Theme.serifHeadline.family
        font.pixelSize: Theme.body.pixelSize
        color: Theme.text
    }
}
