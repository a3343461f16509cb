import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Hearthlark

// The face of an EpisodeFilterSortMenu and the menu it opens. Full form: the
// "arrow.up.arrow.down.circle.fill" symbol, and a menu of the filters, the orders and the
// direction; filter-only form (the podcast page): the chosen filter's name in bold beside
// "chevron.down", and a menu of the filters. The chosen entries carry a checkmark; choosing one
// stores it for the podcast and the list follows at once.
AbstractButton {
    id: root
    objectName: "episodeFilterSortMenu"
    // The screen's choices.
    property EpisodeFilterSortMenu menu
    property color color: Theme.text
    readonly property alias popup: popup
    readonly property bool fullForm: menu !== null && menu.enableSort

    focusPolicy: Qt.StrongFocus
    padding: 4
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: menu ? menu.labelText : ""
    ToolTip.visible: fullForm && hovered
    ToolTip.text: menu ? menu.labelText : ""
    ToolTip.delay: 600

    contentItem: RowLayout {
        spacing: 6
        Text {
            objectName: "filterLabel"
            visible: !root.fullForm
            text: root.menu ? root.menu.labelText : ""
            textFormat: Text.PlainText
            font.pixelSize: 20
            font.bold: true
            color: root.color
        }
        Symbol {
            symbolName: root.menu ? root.menu.labelSymbol : ""
            color: root.fullForm ? Theme.accent : root.color
            sourceSize.width: root.fullForm ? 26 : 16
            sourceSize.height: root.fullForm ? 26 : 16
            opacity: root.pressed ? 0.6 : 1
        }
    }
    background: Item {
        FocusRing { control: root }
    }

    onClicked: popup.open()
    Keys.onDownPressed: popup.open()

    Menu {
        id: popup
        objectName: "episodeFilterSortPopup"
        y: root.height
        x: root.fullForm ? root.width - width : 0
        implicitWidth: 230
        padding: 4
        background: Rectangle {
            implicitWidth: 230
            color: Theme.surface
            border.color: Theme.separator
            radius: 10
        }
        // One entry per place, kept while the menu's choices change (only their marks do).
        Repeater {
            model: root.menu ? root.menu.entries.length : 0
            MenuItem {
                id: entry
                required property int index
                readonly property var modelData: root.menu.entries[index]
                readonly property bool divider: modelData.divider === true
                objectName: "filterSortEntry-" + (divider ? "divider" + index : modelData.key)
                enabled: !divider
                height: divider ? 9 : implicitHeight
                readonly property bool checkedEntry: !divider && modelData.checked === true
                text: divider ? "" : modelData.text
                Accessible.checked: checkedEntry
                // The checkmark's place is kept on every entry, so the texts line up.
                contentItem: RowLayout {
                    visible: !entry.divider
                    spacing: 8
                    Symbol {
                        symbolName: "checkmark"
                        opacity: entry.checkedEntry ? 1 : 0
                        color: Theme.accent
                        sourceSize.width: 16
                        sourceSize.height: 16
                    }
                    Text {
                        Layout.fillWidth: true
                        text: entry.text
                        textFormat: Text.PlainText
                        font: Theme.body
                        color: Theme.text
                        elide: Text.ElideRight
                    }
                }
                background: Rectangle {
                    radius: 6
                    color: !entry.divider && (entry.highlighted || entry.down) ? Theme.separator : "transparent"
                    Rectangle {
                        visible: entry.divider
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        height: 1
                        color: Theme.separator
                    }
                }
                onTriggered: {
                    popup.close()
                    root.menu.trigger(index)
                }
            }
        }
    }
}
