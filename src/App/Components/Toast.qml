import QtQuick
import Hearthlark

// The app's one message toast: a short text at the bottom of the window, shown for a few seconds
// and dismissed by a click. It shows what the item actions announce (a download that could not be
// started, a mark the server refused); a new message takes the place of the one shown.
Rectangle {
    id: root
    property string message: ""
    property int duration: 4000
    readonly property bool shown: state === "shown"

    function show(text) {
        message = text
        state = "shown"
        hideTimer.restart()
    }
    function dismiss() {
        hideTimer.stop()
        state = ""
    }

    objectName: "toast"
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    width: Math.min(label.implicitWidth + 2 * 18, (parent ? parent.width : 400) - 2 * Theme.padding)
    height: label.implicitHeight + 2 * 12
    radius: 12
    color: Theme.dark ? "#f2efe9" : "#2a2826"
    opacity: 0
    visible: opacity > 0
    z: 1000
    Accessible.role: Accessible.AlertMessage
    Accessible.name: message

    states: State {
        name: "shown"
        PropertyChanges { target: root; opacity: 1 }
    }
    transitions: Transition {
        NumberAnimation { property: "opacity"; duration: 180; easing.type: Easing.InOutQuad }
    }

    Text {
        id: label
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 2 * 18)
        text: root.message
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        font: Theme.subheadline
        color: Theme.dark ? "#1c1b1a" : "#f7f5f2"
    }
    TapHandler { onTapped: root.dismiss() }
    Timer {
        id: hideTimer
        interval: root.duration
        onTriggered: root.state = ""
    }
    Connections {
        target: ItemActions
        function onFailed(message) { root.show(message) }
    }
}
