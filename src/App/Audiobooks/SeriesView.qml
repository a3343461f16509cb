import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// The page of one series: the fan of its covers and its name over its books (the server's first
// 100) as a grid or a list, in the series order, ascending, with the stored display and filter;
// what is chosen in the page's menu stays with the page. It loads its books each time it comes on
// screen and when refreshed; a refresh that fails keeps the books shown.
Item {
    id: root
    objectName: "seriesView"
    property string itemId
    // An ItemHandle of the series.
    property var item
    property QtObject pages
    // Where the page stands; a loader that shows this page in its place sets them.
    property var stack: StackView.view
    property Item page: root
    readonly property bool onScreen: visible && (root.page === root ? StackView.status === StackView.Active
                                                                     : root.page.StackView.status === StackView.Active)
    readonly property alias model: series
    readonly property alias content: content

    onOnScreenChanged: if (onScreen) series.reload()
    Component.onCompleted: if (onScreen) series.reload()

    SeriesPageModel {
        id: series
        series: root.item
        libraryId: root.pages ? root.pages.libraryId : ""
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }
    PageHeader {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        page: root.page
        // The name is the bar's title only while there are no covers to show it under.
        title: root.item && root.item.images.length === 0 ? root.item.name : ""
        titleFont: Theme.serifTitle
        FilterSortMenu {
            objectName: "seriesFilterSort"
            choices: series.choices
        }
    }
    AudiobookListPageContent {
        id: content
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        model: series
        pages: root.pages
        stack: root.stack
        page: root.page
        emptyText: qsTrId("series.books.empty")
        header: Component {
            SeriesViewHeader {
                series: root.item
            }
        }
    }
}
