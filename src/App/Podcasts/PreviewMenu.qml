import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Hearthlark

// The frame of the episode and podcast context menus: a preview card (the default content) over
// the menu's entries. Entries are maps of "text", "symbol", "checked" (a checkmark before the
// text, kept as a place on every entry of a menu that has one), "divider" (true for a divider)
// and "kind" ("section" for a title over the entries that follow).
// It opens at a point of the item it belongs to, inside the window; Escape, the desktop's back
// gestures, a click outside or a chosen entry closes it. The Up and Down keys walk the entries.
Popup {
    id: root
    property var entries: []
    property real previewWidth: 300
    default property alias preview: previewSlot.data
    readonly property int count: repeater.count
    readonly property bool checkable: entries.some(entry => entry.checked !== undefined)

    signal chosen(int index)

    function itemAt(index) { return repeater.itemAt(index) }
    // Opens at a point of `item`.
    function openAt(item, x, y) {
        const point = item.mapToItem(root.parent, x, y)
        root.x = point.x
        root.y = point.y
        open()
    }

    modal: false
    focus: true
    margins: 8
    padding: 6
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle {
        color: Theme.surface
        border.color: Theme.separator
        radius: 10
    }
    // The desktop's back gestures close the menu before they leave the page.
    onOpened: {
        BackNavigation.layerOpened(root)
        const first = repeater.itemAt(0)
        if (first)
            first.forceActiveFocus()
    }
    onClosed: BackNavigation.layerClosed(root)

    contentItem: Flickable {
        implicitWidth: column.implicitWidth
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: column
            width: Math.min(root.previewWidth, (root.parent ? root.parent.width : root.previewWidth) - 2 * root.margins - 2 * root.padding)
            spacing: 2
            Item {
                id: previewSlot
                objectName: "menuPreview"
                width: parent.width
                implicitHeight: childrenRect.height
                height: implicitHeight
            }
            Rectangle {
                width: parent.width
                height: 1
                color: Theme.separator
            }
            Repeater {
                id: repeater
                // One entry per place, kept while the entries change (the checkmarks of a choice,
                // the state of the item): a row never outlives its place.
                model: root.entries.length
                delegate: ItemDelegate {
                    id: entry
                    required property int index
                    readonly property var modelData: root.entries[index] ?? ({})
                    readonly property bool divider: modelData.divider === true
                    readonly property bool section: modelData.kind === "section"
                    objectName: divider ? "menuDivider" + index : "menuEntry" + index
                    width: column.width
                    height: divider ? 9 : section ? 26 : 36
                    enabled: !divider && !section
                    focusPolicy: enabled ? Qt.StrongFocus : Qt.NoFocus
                    text: divider ? "" : modelData.text
                    Accessible.checked: modelData.checked === true
                    KeyNavigation.down: nextEntry(index, 1)
                    KeyNavigation.up: nextEntry(index, -1)
                    function nextEntry(from, step) {
                        for (let i = from + step; i >= 0 && i < repeater.count; i += step) {
                            const item = repeater.itemAt(i)
                            if (item && item.enabled)
                                return item
                        }
                        return null
                    }
                    contentItem: RowLayout {
                        visible: !entry.divider
                        spacing: 8
                        Symbol {
                            visible: root.checkable && !entry.section
                            symbolName: "checkmark"
                            opacity: entry.modelData.checked === true ? 1 : 0
                            color: Theme.accent
                            sourceSize.width: 14
                            sourceSize.height: 14
                        }
                        Text {
                            Layout.fillWidth: true
                            text: entry.text
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: entry.section ? Theme.caption : Theme.body
                            color: entry.section ? Theme.secondaryText : Theme.text
                        }
                        Symbol {
                            // A chosen entry's checkmark stands before its text.
                            visible: !entry.divider && (entry.modelData.symbol ?? "") !== ""
                                     && !(root.checkable && entry.modelData.symbol === "checkmark")
                            symbolName: entry.modelData.symbol ?? ""
                            color: Theme.text
                            sourceSize.width: 16
                            sourceSize.height: 16
                        }
                    }
                    background: Rectangle {
                        radius: 6
                        color: !entry.divider && (entry.down || entry.hovered || entry.visualFocus) ? Theme.separator : "transparent"
                        Rectangle {
                            visible: entry.divider
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width
                            height: 1
                            color: Theme.separator
                        }
                        FocusRing {
                            shown: entry.visualFocus
                            inset: 1
                            radius: 6
                        }
                    }
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    onClicked: {
                        root.close()
                        root.chosen(index)
                    }
                }
            }
        }
    }
}
