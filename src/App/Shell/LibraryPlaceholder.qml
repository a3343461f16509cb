import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Hearthlark

// What a tab of an audiobook or a podcast library shows until its own screens are built: a top
// bar with the tab's title (and on the home tab the library menu) over the library's name.
Item {
    id: root
    property string title
    property string libraryName
    property var libraries: []
    property string symbol
    property bool showsLibrarySelector: false

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        PageHeader {
            Layout.fillWidth: true
            page: root
            title: root.title
            LibrarySelectorModifier {
                visible: root.showsLibrarySelector
                libraries: root.libraries
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Column {
                anchors.centerIn: parent
                spacing: 12
                Symbol {
                    anchors.horizontalCenter: parent.horizontalCenter
                    symbolName: root.symbol
                    color: Theme.secondaryText
                    sourceSize.width: 56
                    sourceSize.height: 56
                }
                Text {
                    objectName: "libraryName"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: root.libraryName
                    textFormat: Text.PlainText
                    font: Theme.serifHeadline
                    color: Theme.text
                }
            }
        }
    }
}
