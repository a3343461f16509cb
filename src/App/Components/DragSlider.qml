import QtQuick
import Hearthlark

// The app's drag bar: a rounded track filled from the leading edge to a percentage from 0 to 100.
// A touch jumps the fill to the touched point; every movement reports the new percentage (clamped
// to 0...100) and then the dragging state; releasing ends the drag. The owner keeps both values.
// From the keyboard (Tab reaches it) the arrow keys move it by `keyStep`, Page Up and Page Down
// by ten of them, Home and End to either end, each as a touch at that point; a screen reader
// finds a slider with its name, its value and the owner's words for it (`valueText`).
Item {
    id: root
    // Shown fill, 0 to 100; a value that is not a number draws an empty bar.
    property real percentage: 0
    // The owner's dragging flag: taller and fully opaque while true.
    property bool dragging: false
    // How far one arrow key moves the bar, in percent.
    property real keyStep: 1
    // What a screen reader says: the bar's name and its value in the owner's words.
    property string name
    property string valueText

    // The accessible slider's value and range.
    readonly property real value: isFinite(percentage) ? Math.max(0, Math.min(percentage, 100)) : 0
    readonly property real minimumValue: 0
    readonly property real maximumValue: 100
    readonly property real stepSize: keyStep

    // Every movement of a drag, the first touch included.
    signal moved(real percentage)
    signal draggingRequested(bool dragging)
    // After a drag has ended (dragging already cleared).
    signal ended()

    implicitWidth: 200
    implicitHeight: dragging ? 10 : 7
    Behavior on implicitHeight { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }

    activeFocusOnTab: true
    Accessible.role: Accessible.Slider
    Accessible.name: name
    Accessible.description: valueText
    Accessible.onIncreaseAction: moveTo(value + keyStep)
    Accessible.onDecreaseAction: moveTo(value - keyStep)

    function percentageAt(x) {
        const value = x / width * 100
        if (!(value > 0))
            return 0
        return Math.min(value, 100)
    }
    // The bar put at a percentage as a touch there puts it: moved, dragged, released.
    function moveTo(target) {
        const clamped = isFinite(target) ? Math.max(0, Math.min(target, 100)) : 0
        root.moved(clamped)
        root.draggingRequested(true)
        root.draggingRequested(false)
        root.ended()
    }

    Keys.onPressed: event => {
        const steps = { [Qt.Key_Left]: -1, [Qt.Key_Down]: -1, [Qt.Key_Right]: 1, [Qt.Key_Up]: 1,
                        [Qt.Key_PageDown]: -10, [Qt.Key_PageUp]: 10 }
        if (event.modifiers & (Qt.AltModifier | Qt.ControlModifier))
            return
        if (steps[event.key] !== undefined)
            moveTo(value + steps[event.key] * keyStep)
        else if (event.key === Qt.Key_Home)
            moveTo(0)
        else if (event.key === Qt.Key_End)
            moveTo(100)
        else
            return
        event.accepted = true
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

    FocusRing {
        control: root
        // Around the thin bar, clear of its fill.
        anchors.topMargin: -6
        anchors.bottomMargin: -6
        shown: root.activeFocus
    }
}
