import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// The chapters of an item on its detail page: nothing for fewer than two, else "n chapters" that
// opens a list of titles and lengths. The list is as tall as its rows, so the page scrolls, not
// the list.
Column {
    id: root
    objectName: "chaptersView"
    property alias chapters: viewModel.chapters
    property bool expanded: false
    // The height of one row.
    property int minimumHeight: 44
    property ChaptersViewModel model: ChaptersViewModel { id: viewModel }

    visible: model.shown
    height: model.shown ? implicitHeight : 0

    AbstractButton {
        id: toggle
        objectName: "chaptersToggle"
        width: root.width
        implicitHeight: 36
        focusPolicy: Qt.StrongFocus
        Accessible.name: root.model.label
        // Checked while the list is open.
        Accessible.checkable: true
        Accessible.checked: root.expanded
        onClicked: root.expanded = !root.expanded
        contentItem: Row {
            spacing: 6
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.model.label
                font: Theme.headline
                color: Theme.text
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.expanded ? "\u2303" : "\u2304"
                font: Theme.headline
                color: Theme.secondaryText
            }
        }
        background: Item {
            FocusRing { control: toggle; inset: 0 }
        }
    }
    Column {
        objectName: "chaptersRows"
        visible: root.expanded
        width: root.width
        height: visible ? root.minimumHeight * repeater.count : 0
        Repeater {
            id: repeater
            model: root.model.rows
            delegate: Item {
                required property var modelData
                width: root.width
                height: root.minimumHeight
                Accessible.role: Accessible.ListItem
                Accessible.name: modelData.title
                Accessible.description: modelData.lengthText
                Text {
                    anchors.left: parent.left
                    anchors.right: length.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Theme.body
                    color: Theme.text
                }
                Text {
                    id: length
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.lengthText
                    font: Theme.body
                    color: Theme.secondaryText
                }
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.separator }
            }
        }
    }
}
