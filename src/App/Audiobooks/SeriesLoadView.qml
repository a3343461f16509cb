import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// A series opened by id alone (from an audiobook's page or its context menu): the loading view
// while the series loads, then the series page in its place, which loads its books. A series the
// server does not give shows the unavailable view with a retry.
Item {
    id: root
    objectName: "seriesLoadView"
    // The series' id.
    property string itemId
    property QtObject pages
    readonly property alias controller: seriesLoad
    readonly property Item content: seriesPage.item
    readonly property var stackView: StackView.view

    SeriesLoadModel {
        id: seriesLoad
        seriesId: root.itemId
        libraryId: root.pages ? root.pages.libraryId : ""
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }
    PageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        visible: seriesLoad.loadState !== ScreenController.Ready
        page: root
    }
    LoadingView {
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: seriesLoad.loadState === ScreenController.Loading
    }
    ErrorView {
        objectName: "seriesUnavailable"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: seriesLoad.loadState === ScreenController.Failed || seriesLoad.loadState === ScreenController.Empty
        symbol: "text.justify.leading"
        title: qsTrId("error.unavailable.series")
        retryable: true
        onRetry: seriesLoad.reload()
    }
    Loader {
        id: seriesPage
        anchors.fill: parent
        active: seriesLoad.loadState === ScreenController.Ready
        sourceComponent: SeriesView {
            item: seriesLoad.series
            pages: root.pages
            stack: root.stackView
            page: root
        }
    }
}
