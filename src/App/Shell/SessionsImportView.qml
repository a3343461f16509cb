import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// The import step: an indeterminate indicator whose label is the button that goes offline at once.
Item {
    id: root
    objectName: "sessionsImportView"
    signal finished(bool success)
    property SessionImport model: SessionImport {}

    Connections {
        target: root.model
        function onFinished(success) { root.finished(success) }
    }
    Component.onCompleted: model.start()

    Column {
        anchors.centerIn: parent
        spacing: 16
        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            running: true
        }
        LargeButton {
            objectName: "offlineButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTrId("offline.enable")
            symbol: "network.slash"
            onClicked: root.model.enableOffline()
        }
    }
}
