import QtQuick
import Hearthlark

// The status marks laid over a cover, in its top-right corner: while the item is started and not
// finished, a right triangle (purple when the item is downloaded, else the accent colour) with a
// ring cut out of it whose arc shows the progress from twelve o'clock clockwise; otherwise, for a
// downloaded item, the "arrow.down.circle.fill" symbol. Fills the cover's size.
Item {
    id: root
    // The item's live state: progress 0 to 1, started, and its download status (-1 for items that
    // cannot be downloaded, 0 none, 1 working, 2 downloaded).
    property real progress: 0
    property bool started: false
    property int downloadStatus: -1
    // The corner radius of the cover below: the marker follows its rounded corner.
    property real cornerRadius: Theme.cornerRadius

    readonly property bool showsMarker: started && progress > 0 && progress < 1
    readonly property bool showsDownloadSymbol: !showsMarker && downloadStatus === 2
    readonly property real markerSide: width / 3
    readonly property real ringDiameter: markerSide / 3
    readonly property real ringPadding: markerSide / 7
    readonly property color markerColor: downloadStatus === 2 ? Theme.purple : Theme.accent

    Canvas {
        id: marker
        objectName: "statusMarker"
        anchors.top: parent.top
        anchors.right: parent.right
        width: root.markerSide
        height: root.markerSide
        visible: root.showsMarker && width > 0
        readonly property var look: [root.progress, root.markerColor, root.cornerRadius]
        onLookChanged: requestPaint()
        onWidthChanged: requestPaint()
        onVisibleChanged: if (visible) requestPaint()

        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const s = width
            if (!(s > 0))
                return
            // The triangle above the diagonal from the top-left to the bottom-right corner, its
            // right angle at the top right, rounded there like the cover.
            const r = Math.max(0, Math.min(root.cornerRadius, s / 2))
            ctx.globalCompositeOperation = "source-over"
            ctx.fillStyle = root.markerColor
            ctx.beginPath()
            ctx.moveTo(0, 0)
            ctx.lineTo(s - r, 0)
            ctx.arcTo(s, 0, s, r, r)
            ctx.lineTo(s, s)
            ctx.closePath()
            ctx.fill()

            // The ring erases the triangle as far as it is opaque: the track (the secondary colour
            // at 75 %) partly, the arc wholly.
            const d = root.ringDiameter
            const cx = s - root.ringPadding - d / 2
            const cy = root.ringPadding + d / 2
            ctx.globalCompositeOperation = "destination-out"
            ctx.lineWidth = 3
            ctx.lineCap = "butt"
            ctx.lineJoin = "miter"
            ctx.miterLimit = 10
            ctx.strokeStyle = Qt.rgba(0, 0, 0, 0.6 * 0.75)
            ctx.beginPath()
            ctx.arc(cx, cy, d / 2, 0, 2 * Math.PI, false)
            ctx.stroke()
            const p = Math.max(0, Math.min(root.progress, 1))
            if (p > 0) {
                ctx.strokeStyle = Qt.rgba(0, 0, 0, 1)
                ctx.beginPath()
                ctx.arc(cx, cy, d / 2, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * p, false)
                ctx.stroke()
            }
            ctx.globalCompositeOperation = "source-over"
        }
    }

    Symbol {
        objectName: "statusDownloadSymbol"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 4
        visible: root.showsDownloadSymbol
        symbolName: "arrow.down.circle.fill"
        color: Theme.material
        sourceSize.width: 14
        sourceSize.height: 14
    }
}
