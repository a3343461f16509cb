import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Hearthlark

// What an audiobook or a podcast library screen shows until its own screens are built: a top bar
// with the library menu and the library's name.
Item {
    id: root
    property string libraryId
    property string libraryName
    property var libraries: []
    property string symbol

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        ToolBar {
            Layout.fillWidth: true
            background: Rectangle { color: Theme.background }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: Theme.padding
                Text {
                    Layout.fillWidth: true
                    text: root.libraryName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Theme.headline
                    color: Theme.text
                }
                LibrarySelectorModifier {
                    libraries: root.libraries
                }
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
