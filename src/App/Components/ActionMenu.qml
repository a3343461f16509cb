import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// A small menu that opens above its button: one row per entry, dividers between groups. Entries
// are texts, or maps of "text", "symbol" (optional) and "divider" (true for a divider). It takes
// the keyboard when it opens: the first entry has the focus, Up and Down walk the entries,
// Return or Space chooses one, Escape closes it.
Popup {
    id: root
    property var entries: []
    // objectName of each row: this prefix and the row's index.
    property string entryPrefix: "entry"
    readonly property int count: repeater.count

    signal chosen(int index)

    function itemAt(index) { return repeater.itemAt(index) }
    // The entry (not a divider) next to the one at `from`, `step` (1 or -1) on; none at the end.
    function entryAfter(from, step) {
        for (let i = from + step; i >= 0 && i < repeater.count; i += step) {
            const entry = repeater.itemAt(i)
            if (entry && entry.enabled)
                return entry
        }
        return null
    }

    x: 0
    y: -implicitHeight - 6
    margins: 8
    padding: 4
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // After the click that opened it is done (a press on the layer below takes the focus there).
    onOpened: Qt.callLater(focusFirstEntry)
    function focusFirstEntry() {
        const first = entryAfter(-1, 1)
        if (visible && first)
            first.forceActiveFocus(Qt.TabFocusReason)
    }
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
                focusPolicy: enabled ? Qt.StrongFocus : Qt.NoFocus
                Keys.onDownPressed: { const next = root.entryAfter(index, 1); if (next) next.forceActiveFocus(Qt.TabFocusReason) }
                Keys.onUpPressed: { const next = root.entryAfter(index, -1); if (next) next.forceActiveFocus(Qt.TabFocusReason) }
                text: divider ? "" : (isMap ? modelData.text : String(modelData))
                contentItem: SymbolLabel {
                    visible: !entry.divider
                    symbolName: entry.isMap && entry.modelData.symbol ? entry.modelData.symbol : ""
                    text: entry.text
                    font: entry.font
                }
                background: Rectangle {
                    color: entry.divider ? "transparent" : (entry.down || entry.hovered || entry.visualFocus ? Theme.separator : "transparent")
                    radius: 6
                    FocusRing {
                        shown: entry.visualFocus
                        inset: 1
                        radius: 6
                    }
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
