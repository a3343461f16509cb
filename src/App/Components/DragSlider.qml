import QtQuick
import Hearthlark

// The app's drag bar: a rounded track filled from the leading edge to a percentage from 0 to 100.
// A touch jumps the fill to the touched point; every movement reports the new percentage (clamped
// to 0...100) and then the dragging state; releasing ends the drag. The owner keeps both values.
Item {
    id: root
    // Shown fill, 0 to 100; a value that is not a number draws an empty bar.
    property real percentage: 0
    // The owner's dragging flag: taller and fully opaque while true.
    property bool dragging: false

    // Every movement of a drag, the first touch included.
    signal moved(real percentage)
    signal draggingRequested(bool dragging)
    // After a drag has ended (dragging already cleared).
    signal ended()

    implicitWidth: 200
    implicitHeight: dragging ? 10 : 7
    Behavior on implicitHeight { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }

    function percentageAt(x) {
        const value = x / width * 100
        if (!(value > 0))
            return 0
        return Math.min(value, 100)
    }

    Rectangle {
        id: track
        anchors.fill: parent
        radius: Theme.cornerRadius
        color: Qt.rgba(Theme.secondaryText.r, Theme.secondaryText.g, Theme.secondaryText.b, 0.25)
    }
    Rectangle {
        id: fill
        objectName: "dragSliderFill"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        readonly property real share: isFinite(root.percentage) ? Math.max(0, Math.min(root.percentage, 100)) / 100 : 0
        width: parent.width * share
        radius: Math.min(Theme.cornerRadius, width / 2)
        color: Theme.text
        opacity: root.dragging ? 1 : 0.8
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
    }

    MouseArea {
        id: area
        objectName: "dragSliderArea"
        // A generous touch target around the thin bar.
        anchors.fill: parent
        anchors.topMargin: -12
        anchors.bottomMargin: -12
        preventStealing: true
        function report(x) {
            root.moved(root.percentageAt(x))
            root.draggingRequested(true)
        }
        onPressed: mouse => report(mouse.x)
        onPositionChanged: mouse => report(mouse.x)
        onReleased: {
            root.draggingRequested(false)
            root.ended()
        }
        onCanceled: root.draggingRequested(false)
    }
}
