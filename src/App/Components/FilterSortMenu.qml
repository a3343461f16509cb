import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// The button and pull-down menu of a screen's filter-and-sort choices (AudiobooksFilterSort,
// EpisodeFilterSortMenu): the choices' symbol (and their label text, where they have one) on the
// button; the menu lists the choices' entries in order, section titles, options with their symbol
// or the checkmark of the chosen one, and dividers. Choosing an option runs it on the choices,
// which change what the screen shows at once. Keyboard: Return or Space opens the menu, the arrow
// keys walk it, Escape closes it.
AbstractButton {
    id: button
    objectName: "filterSortMenuButton"
    // The choices: an object with `entries`, `labelSymbol` (and `labelText`) and `trigger(index)`.
    property QtObject choices
    readonly property alias menu: menu
    readonly property string labelText: choices && choices.labelText !== undefined ? choices.labelText : ""

    implicitWidth: label.implicitWidth + leftPadding + rightPadding
    implicitHeight: Math.max(32, label.implicitHeight + topPadding + bottomPadding)
    padding: 4
    focusPolicy: Qt.TabFocus
    Accessible.name: qsTrId("filter.menu")
    Accessible.role: Accessible.ButtonMenu

    contentItem: Item {
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight
        Row {
            id: label
            anchors.centerIn: parent
            spacing: 4
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: button.labelText.length > 0
                text: button.labelText
                textFormat: Text.PlainText
                font: Theme.subheadline
                color: Theme.accent
            }
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                symbolName: button.choices ? button.choices.labelSymbol : ""
                color: Theme.accent
                sourceSize.width: button.labelText.length > 0 ? 14 : 24
                sourceSize.height: button.labelText.length > 0 ? 14 : 24
                opacity: button.pressed ? 0.6 : 1
            }
        }
    }
    background: Item {
        FocusRing { control: button }
    }

    onClicked: menu.opened ? menu.close() : menu.open()

    Menu {
        id: menu
        objectName: "filterSortMenu"
        // The entries are made when the menu first opens: most showings of a screen never open it.
        property bool entriesMade: false
        onAboutToShow: entriesMade = true
        x: button.width - width
        y: button.height
        topPadding: 4
        bottomPadding: 4
        background: Rectangle {
            implicitWidth: 230
            color: Theme.surface
            border.color: Theme.separator
            radius: 10
        }

        Repeater {
            model: menu.entriesMade && button.choices ? button.choices.entries : []
            MenuItem {
                id: entry
                required property var modelData
                required property int index
                readonly property bool section: modelData.kind === "section"
                readonly property bool divider: modelData.kind === "divider"
                objectName: "filterSortEntry" + index
                enabled: !section && !divider
                height: divider ? 9 : implicitHeight
                leftPadding: 12
                rightPadding: 12
                text: modelData.text
                checkable: false
                icon.source: modelData.symbol ? Theme.symbol(modelData.symbol) : ""
                icon.color: Theme.text
                icon.width: 16
                icon.height: 16
                font: section ? Theme.caption : Theme.body
                Accessible.name: modelData.text
                Accessible.checkable: !section && !divider
                Accessible.checked: modelData.checked
                // The option's label on the left, its symbol (the checkmark when chosen) on the right.
                contentItem: Item {
                    implicitWidth: entryText.implicitWidth + 28
                    implicitHeight: entry.divider ? 1 : entryText.implicitHeight
                    Text {
                        id: entryText
                        anchors.left: parent.left
                        anchors.right: entrySymbol.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        visible: !entry.divider
                        text: entry.text
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: entry.font
                        color: entry.section ? Theme.secondaryText : Theme.text
                    }
                    Symbol {
                        id: entrySymbol
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        visible: !entry.section && !entry.divider && entry.icon.source.toString().length > 0
                        source: entry.icon.source
                        color: Theme.text
                        sourceSize.width: 16
                        sourceSize.height: 16
                    }
                }
                background: Rectangle {
                    implicitWidth: 230
                    color: entry.divider || entry.section ? "transparent"
                                                          : (entry.down || entry.highlighted ? Theme.separator : "transparent")
                    radius: 6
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
                // The choice rebuilds the entries: the menu closes first, the choice runs after.
                onTriggered: {
                    menu.close()
                    Qt.callLater(button.choices.trigger, index)
                }
            }
        }
    }
}
