import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Hearthlark

// A podcast as a captioned cover (the library grid, the home rows): the square cover as wide as
// the cell, the name on one line and, when there is one, the author. A click or Return opens it;
// a right click, a long press or the Menu key asks for its context menu.
AbstractButton {
    id: root
    // An ItemHandle of the podcast.
    property var podcast

    // At a point of the cover.
    signal contextMenuRequested(real x, real y)

    objectName: "podcastCover-" + (podcast ? podcast.id : "")
    focusPolicy: Qt.StrongFocus
    Accessible.name: podcast ? podcast.name : ""
    implicitWidth: 170
    implicitHeight: layout.implicitHeight
    padding: 0

    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Keys.onPressed: event => {
        if (menuTrigger.isMenuKey(event)) {
            contextMenuRequested(width / 2, width / 2)
            event.accepted = true
        }
    }
    onPressAndHold: contextMenuRequested(width / 2, width / 2)

    contentItem: ColumnLayout {
        id: layout
        spacing: 4
        ItemImage {
            objectName: "podcastCoverImage"
            Layout.preferredWidth: root.width
            Layout.preferredHeight: root.width
            image: root.podcast ? root.podcast.image : undefined
            title: root.podcast ? root.podcast.name : ""
            // The name and author are under the cover.
            titleOnPlaceholder: false
            opacity: root.pressed ? 0.7 : 1
        }
        Text {
            objectName: "podcastCoverName"
            Layout.fillWidth: true
            text: root.podcast ? root.podcast.name : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: Theme.body
            color: Theme.text
        }
        Text {
            objectName: "podcastCoverAuthor"
            Layout.fillWidth: true
            visible: root.podcast !== undefined && root.podcast.hasAuthor
            text: visible ? root.podcast.author : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: Theme.caption
            color: Theme.secondaryText
        }
    }
    background: Item {
        ContextMenuTrigger {
            id: menuTrigger
            onRequested: (x, y) => root.contextMenuRequested(x, y)
        }
        FocusRing {
            control: root
            inset: 0
        }
    }
}
