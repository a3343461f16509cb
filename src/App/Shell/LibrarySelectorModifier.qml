import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// The library menu of the home tabs' top bar: one entry per library (its name as it stands, with
// "book" or "waveform"), a divider and "offline.enable". It does not mark the active library.
ToolButton {
    id: button
    objectName: "librarySelector"
    // The libraries offered: maps of "id", "name" and "symbol".
    property var libraries: []
    property LibrarySwitcher switcher: LibrarySwitcher {}
    readonly property alias menu: menu

    Accessible.name: qsTrId("library.select")
    contentItem: Symbol {
        symbolName: "bookmark.circle.fill"
        color: Theme.accent
        sourceSize.width: 26
        sourceSize.height: 26
    }
    onClicked: menu.open()

    Menu {
        id: menu
        objectName: "librarySelectorMenu"
        y: button.height
        Repeater {
            model: button.libraries
            MenuItem {
                required property var modelData
                objectName: "library-" + modelData.id
                text: modelData.name
                icon.source: Theme.symbol(modelData.symbol)
                icon.color: Theme.text
                onTriggered: button.switcher.selectLibrary(modelData.id)
            }
        }
        MenuSeparator {}
        MenuItem {
            objectName: "offlineItem"
            text: qsTrId("offline.enable")
            icon.source: Theme.symbol("network.slash")
            icon.color: Theme.text
            onTriggered: button.switcher.enableOffline()
        }
    }
}
