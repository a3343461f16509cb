import QtQuick
import Qt5Compat.GraphicalEffects
import Hearthlark

// The list row of one series (search results): up to five of its books' covers fanned out, the
// last of them in front at full size and each earlier one 20 further right and smaller behind it,
// then the series' name in the serif design and how many covers it has.
Item {
    id: row
    objectName: "seriesRow"
    // An ItemHandle of the series.
    property var series

    readonly property var images: series ? series.images : []
    readonly property int fanned: Math.min(images.length, 5)
    // The scale of the cover at each depth behind the front one.
    readonly property var scales: [1.0, 0.95, 0.9, 0.85, 0.8]

    implicitWidth: 300
    implicitHeight: 70

    Item {
        id: fan
        objectName: "seriesRowFan"
        x: Theme.padding
        width: row.fanned > 0 ? 50 : 0
        height: 70
        Repeater {
            model: row.fanned
            ItemImage {
                required property int index
                readonly property int depth: row.fanned - 1 - index
                objectName: "seriesRowFanCover" + index
                width: 50
                y: (fan.height - height) / 2
                x: depth * 20
                z: index
                scale: row.scales[depth]
                image: row.images[index]
                layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
                layer.effect: DropShadow {
                    color: Qt.rgba(0, 0, 0, 0.33)
                    radius: 2
                    samples: 5
                }
            }
        }
    }
    Column {
        anchors.left: fan.right
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: (row.fanned > 0 ? 8 : 0) + Math.max(0, row.fanned - 1) * 20
        anchors.rightMargin: Theme.padding
        spacing: 2
        Text {
            width: parent.width
            text: row.series ? row.series.name : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: Theme.serifHeadline.family
            font.pixelSize: Theme.body.pixelSize
            color: Theme.text
        }
        Text {
            objectName: "seriesRowCount"
            width: parent.width
            text: qsTrId("series.count %lld", row.images.length)
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Theme.subheadline
            color: Theme.secondaryText
        }
    }
}
