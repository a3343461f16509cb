import QtQuick
import QtQuick.Layouts
import Hearthlark

// The page that stands in for an author or a series that cannot be shown (its id is not known):
// the top bar with the way back over the unavailable view, titled and marked for what it stands
// for.
Item {
    id: page
    objectName: "unavailablePage"
    property string title
    property string symbol: "xmark.circle"

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        PageHeader {
            Layout.fillWidth: true
            page: page
        }
        ErrorView {
            objectName: "unavailableView"
            Layout.fillWidth: true
            Layout.fillHeight: true
            symbol: page.symbol
            title: page.title
        }
    }
}
