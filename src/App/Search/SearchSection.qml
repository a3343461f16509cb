import QtQuick
import Hearthlark

// One section of the search hits: its title over one row per hit, in the server's order; nothing
// at all without hits. The rows are laid out in full (the section scrolls with the others in the
// screen's column). `model` is an item list model; `delegate` a SearchHit.
Column {
    id: root
    property string title
    property alias model: list.model
    property alias delegate: list.delegate
    readonly property alias list: list

    width: parent ? parent.width : implicitWidth
    visible: list.count > 0

    Text {
        objectName: "sectionTitle"
        x: Theme.padding
        width: root.width - 2 * Theme.padding
        topPadding: 14
        bottomPadding: 4
        text: root.title
        textFormat: Text.PlainText
        Accessible.role: Accessible.Heading
        Accessible.name: text
        font: Theme.headline
        color: Theme.text
    }
    ListView {
        id: list
        width: root.width
        height: contentHeight
        interactive: false
        reuseItems: true
        keyNavigationEnabled: true
        activeFocusOnTab: true
        Accessible.role: Accessible.List
        Accessible.name: root.title
    }
}
