import QtQuick
import Hearthlark

// The "waveform" symbol drawn bar by bar, so that it can carry the iterative variable-colour
// effect: while `animating`, one bar after the other is drawn at full strength and the others
// dimmed, left to right, over and over. At rest every bar is drawn whole.
Item {
    id: root
    property color color: Theme.text
    property int size: 20
    property bool animating: false
    // Which bar is at full strength while animating (0 to 4).
    property real phase: 0
    readonly property int highlightedBar: animating ? Math.floor(phase) % bars.count : -1

    implicitWidth: size
    implicitHeight: size

    // The bars of the symbol in its 24-unit box: their centres and heights.
    readonly property var shape: [[4, 4], [8, 10], [12, 18], [16, 10], [20, 4]]

    Repeater {
        id: bars
        // The bars are made only while the symbol shows: most rows never play.
        model: root.visible ? root.shape : []
        Rectangle {
            required property var modelData
            required property int index
            readonly property real unit: root.size / 24
            x: (modelData[0] - 1) * unit
            width: 2 * unit
            height: (modelData[1] + 2) * unit
            y: (root.size - height) / 2
            radius: width / 2
            color: root.color
            opacity: !root.animating || root.highlightedBar === index ? 1 : 0.35
        }
    }

    NumberAnimation on phase {
        running: root.animating
        from: 0
        to: 5
        duration: 1250
        loops: Animation.Infinite
    }
}
