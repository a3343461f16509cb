import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// Every author of the library, in the server's order, each row opening the author's page, which
// then loads the author's books. Loads when opened (and with F5, a pull, or the error view's
// retry); a library without authors shows the empty state.
Item {
    id: root
    objectName: "authorsView"
    property QtObject pages
    readonly property StackView stack: StackView.view
    readonly property alias model: authors
    readonly property alias list: list

    AuthorsModel {
        id: authors
        libraryId: root.pages ? root.pages.libraryId : ""
    }
    NowPlayingBarSafeAreaModel { id: safeArea }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }
    PageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        page: root
        title: status.showsContent ? qsTrId("authors.title") : ""
        titleFont: Theme.serifTitle
    }
    ListView {
        id: list
        objectName: "authorsList"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: status.showsContent
        model: authors.authors
        reuseItems: true
        clip: true
        keyNavigationEnabled: true
        activeFocusOnTab: true
        Accessible.role: Accessible.List
        Accessible.name: qsTrId("authors.title")
        bottomMargin: safeArea.bottomPadding
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ListScrollBar {}

        Keys.onReturnPressed: if (currentItem) root.pages.openAuthor(root.stack, currentItem.item)
        Keys.onEnterPressed: if (currentItem) root.pages.openAuthor(root.stack, currentItem.item)

        delegate: AuthorListRow {
            id: row
            required property var item
            required property string itemId
            objectName: "authorsListRow-" + itemId
            width: ListView.view.width
            author: item
            focus: ListView.isCurrentItem
            Accessible.role: Accessible.ListItem
            Accessible.name: item ? item.name : ""
            Accessible.onPressAction: root.pages.openAuthor(root.stack, row.item)
            TapHandler {
                onTapped: {
                    list.currentIndex = list.model.indexOfId(row.itemId)
                    root.pages.openAuthor(root.stack, row.item)
                }
            }
            FocusRing {
                shown: list.activeFocus && row.ListView.isCurrentItem
                inset: 1
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: Theme.padding + 70
                height: 1
                color: Theme.separator
            }
        }
    }
    ScreenStatus {
        id: status
        anchors.fill: list
        controller: authors
        flickable: list
        page: root
        emptyText: qsTrId("authors.empty")
        emptySymbol: "person.fill"
    }
}
