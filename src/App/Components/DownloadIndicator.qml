import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// The download mark beside an item in rows and headers: the "arrow.down.circle.fill" symbol when
// the item is on this computer, a small spinning indicator while its download runs, and nothing
// (taking no space) otherwise.
Item {
    id: root
    // -1 cannot be downloaded, 0 none, 1 working, 2 downloaded.
    property int downloadStatus: -1

    readonly property bool downloaded: downloadStatus === 2
    readonly property bool working: downloadStatus === 1

    implicitWidth: downloaded ? symbol.width : working ? busy.width * busy.scale : 0
    implicitHeight: downloaded ? symbol.height : working ? busy.height * busy.scale : 0
    visible: downloaded || working

    Symbol {
        id: symbol
        objectName: "downloadedSymbol"
        anchors.centerIn: parent
        visible: root.downloaded
        symbolName: "arrow.down.circle.fill"
        color: Theme.secondaryText
        sourceSize.width: 14
        sourceSize.height: 14
    }
    BusyIndicator {
        id: busy
        objectName: "downloadBusy"
        anchors.centerIn: parent
        visible: root.working
        running: visible
        palette.dark: Theme.secondaryText
        width: 20
        height: 20
        padding: 0
        scale: 0.75
    }
}
