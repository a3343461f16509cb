import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// The library menu of the home tabs' top bar: one entry per library (its name as it stands, with
// "book" or "waveform"), a divider and "offline.enable". The button names the active library, and
// the menu opens on its entry, checked. The entries are a list view over the libraries, so a
// server with thousands of them opens (and closes) the menu as fast as one with two.
ToolButton {
    id: button
    objectName: "librarySelector"
    // The libraries offered: the library root's LibraryListModel.
    property var libraries: null
    property LibrarySwitcher switcher: LibrarySwitcher {}
    readonly property alias menu: menu
    readonly property string activeName: (libraries && libraries.activeName) || ""

    Accessible.name: qsTrId("library.select")
    contentItem: Row {
        spacing: 6
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            symbolName: "bookmark.circle.fill"
            color: Theme.accent
            sourceSize.width: 26
            sourceSize.height: 26
        }
        Text {
            objectName: "activeLibraryName"
            anchors.verticalCenter: parent.verticalCenter
            visible: text.length > 0
            width: Math.min(implicitWidth, 150)
            text: button.activeName
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Theme.subheadline
            color: Theme.accent
        }
    }
    // The symbol alone in the bar, as its neighbours are drawn; the ring shows keyboard focus.
    background: Item {
        implicitWidth: 40
        implicitHeight: 40
        FocusRing { control: button }
    }
    onClicked: menu.open()

    component MenuEntry: ItemDelegate {
        id: entry
        property string symbolName: ""
        width: ListView.view ? ListView.view.width : 240
        // A library's name as it stands, whatever characters it has.
        contentItem: SymbolLabel {
            symbolName: entry.symbolName
            text: entry.text
            font: entry.font
        }
        highlighted: entry.activeFocus || (entry.ListView.isCurrentItem && entry.ListView.view.activeFocus)
        background: Rectangle {
            color: entry.down || entry.hovered || entry.highlighted || entry.visualFocus ? Theme.separator : "transparent"
            radius: 6
        }
    }

    Popup {
        id: menu
        objectName: "librarySelectorMenu"
        y: button.height
        x: Math.min(0, (button.parent ? button.parent.width : button.width) - width - button.x)
        width: 260
        padding: 4
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onAboutToShow: {
            entries.currentIndex = button.libraries ? Math.max(0, button.libraries.activeIndex) : 0
            entries.positionViewAtIndex(entries.currentIndex, ListView.Contain)
        }
        onOpened: entries.forceActiveFocus()
        background: Rectangle {
            color: Theme.surface
            border.color: Theme.separator
            radius: 10
        }

        contentItem: ListView {
            id: entries
            objectName: "libraryEntries"
            implicitHeight: Math.min(contentHeight, 420)
            clip: true
            reuseItems: true
            keyNavigationEnabled: true
            boundsBehavior: Flickable.StopAtBounds
            model: button.libraries
            // Return picks the entry under the keyboard; Down past the last library reaches the
            // offline entry, Up from there comes back.
            Keys.onReturnPressed: if (currentItem) currentItem.clicked()
            Keys.onEnterPressed: if (currentItem) currentItem.clicked()
            Keys.onDownPressed: (event) => {
                if (currentIndex >= count - 1 && footerItem)
                    footerItem.offlineEntry.forceActiveFocus()
                else
                    event.accepted = false
            }
            delegate: MenuEntry {
                id: libraryEntry
                required property string libraryId
                required property string name
                required property string symbol
                required property bool active
                required property int index
                objectName: "library-" + libraryId
                text: name
                symbolName: symbol
                // The active library: checked, with the mark at the trailing end.
                checked: active
                rightPadding: 34
                Accessible.checkable: true
                Accessible.checked: active
                Symbol {
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    visible: libraryEntry.active
                    symbolName: "checkmark"
                    color: Theme.accent
                    sourceSize.width: 16
                    sourceSize.height: 16
                }
                onClicked: {
                    menu.close()
                    button.switcher.selectLibrary(libraryId)
                }
            }
            footer: Column {
                property alias offlineEntry: offlineEntry
                width: ListView.view ? ListView.view.width : 240
                Rectangle {
                    width: parent.width
                    height: 9
                    color: "transparent"
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        height: 1
                        color: Theme.separator
                    }
                }
                MenuEntry {
                    id: offlineEntry
                    objectName: "offlineItem"
                    width: parent.width
                    Keys.onUpPressed: entries.forceActiveFocus()
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    text: qsTrId("offline.enable")
                    symbolName: "network.slash"
                    onClicked: {
                        menu.close()
                        button.switcher.enableOffline()
                    }
                }
            }
        }
    }
}
