import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// A small menu that opens above its button: one row per entry, dividers between groups. Entries
// are texts, or maps of "text", "symbol" (optional) and "divider" (true for a divider).
Popup {
    id: root
    property var entries: []
    // objectName of each row: this prefix and the row's index.
    property string entryPrefix: "entry"
    readonly property int count: repeater.count

    signal chosen(int index)

    function itemAt(index) { return repeater.itemAt(index) }

    x: 0
    y: -implicitHeight - 6
    margins: 8
    padding: 4
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle {
        color: Theme.surface
        border.color: Theme.separator
        radius: 10
    }

    contentItem: Column {
        Repeater {
            id: repeater
            model: root.entries
            delegate: ItemDelegate {
                id: entry
                required property var modelData
                required property int index
                readonly property bool isMap: typeof modelData === "object" && modelData !== null
                readonly property bool divider: isMap && modelData.divider === true
                objectName: root.entryPrefix + index
                width: 210
                height: divider ? 9 : implicitHeight
                enabled: !divider
                text: divider ? "" : (isMap ? modelData.text : String(modelData))
                contentItem: SymbolLabel {
                    visible: !entry.divider
                    symbolName: entry.isMap && entry.modelData.symbol ? entry.modelData.symbol : ""
                    text: entry.text
                    font: entry.font
                }
                background: Rectangle {
                    color: entry.divider ? "transparent" : (entry.down || entry.hovered ? Theme.separator : "transparent")
                    radius: 6
                    Rectangle {
                        visible: entry.divider
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        height: 1
                        color: Theme.separator
                    }
                }
                onClicked: {
                    root.close()
                    root.chosen(index)
                }
            }
        }
    }
}
