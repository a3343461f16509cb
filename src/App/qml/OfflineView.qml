import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// Offline mode. Its list of downloads comes with a later change; until then it only offers the
// way back online, so that no start ends here for good.
Item {
    id: root
    objectName: "offlineView"
    property LibrarySwitcher switcher: LibrarySwitcher {}

    Column {
        anchors.centerIn: parent
        spacing: 16
        Symbol {
            anchors.horizontalCenter: parent.horizontalCenter
            symbolName: "network.slash"
            color: Theme.secondaryText
            sourceSize.width: 48
            sourceSize.height: 48
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTrId("offline.title")
            font: Theme.headline
            color: Theme.text
        }
        LargeButton {
            objectName: "onlineButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTrId("offline.disable")
            onClicked: root.switcher.disableOffline()
        }
    }

    // The mini player bar while the player holds an item; it opens the full-screen player.
    NowPlayingBar {
        id: nowPlayingBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
