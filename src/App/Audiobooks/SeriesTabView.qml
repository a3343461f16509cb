import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// The series tab of an audiobook library: every series of the library as a grid of tiles, in the
// server's order; a tile opens the series' page. It loads each time it comes on screen (the tab
// chosen, or a page above it closed), when pulled down, with F5 and with the retry of the error
// view.
Item {
    id: page
    objectName: "seriesTabView"
    property string libraryId
    property AudiobookPages pages
    readonly property StackView stack: StackView.view
    readonly property alias model: seriesTab
    readonly property alias grid: grid
    readonly property bool onScreen: visible && StackView.status === StackView.Active

    // Loads each time it comes on screen, unless a load (of another library) is under way.
    onOnScreenChanged: if (onScreen && !seriesTab.loading) seriesTab.reload()
    Component.onCompleted: if (onScreen) seriesTab.reload()

    SeriesTabModel {
        id: seriesTab
        libraryId: page.libraryId
        autoLoad: false
    }
    NowPlayingBarSafeAreaModel { id: safeArea }

    PageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        page: page
        title: qsTrId("title.series")
        titleFont: Theme.serifLargeTitle
        AccountSheetToolbarModifier {}
    }

    SeriesGrid {
        id: grid
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: Theme.padding
        anchors.rightMargin: Theme.padding
        topMargin: 8
        bottomMargin: 16 + safeArea.bottomPadding
        visible: status.showsContent
        model: seriesTab.series
        Accessible.name: qsTrId("title.series")
        onSeriesOpened: series => page.pages.openSeries(page.stack, series)
    }

    ScreenStatus {
        id: status
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        controller: seriesTab
        flickable: grid
        page: page
        emptyText: qsTrId("series.empty")
        emptySymbol: "books.vertical.fill"
    }
}
