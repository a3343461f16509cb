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
    readonly property Item content: body.item
    readonly property var stackView: StackView.view

    SeriesLoadModel {
        id: seriesLoad
        seriesId: root.itemId
        libraryId: root.pages ? root.pages.libraryId : ""
    }
    LoadedPageContent {
        id: body
        anchors.fill: parent
        controller: seriesLoad
        page: root
        title: qsTrId("error.unavailable.series")
        symbol: "text.justify.leading"
        content: SeriesView {
            item: seriesLoad.series
            pages: root.pages
            stack: root.stackView
            page: root
        }
    }
}
