import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: window
    width: 420
    height: 760
    visible: true
    title: "Hearthlark"

    // The root view; the sign-in and library flow is placed here.
    Item {
        id: rootView
        objectName: "rootView"
        anchors.fill: parent
    }
}
