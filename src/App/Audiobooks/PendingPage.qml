import QtQuick
import QtQuick.Layouts
import Hearthlark

// A page of the library that is not built yet: its top bar with the way back and the name of what
// it stands for, over a short note.
Item {
    id: page
    objectName: "pendingPage"
    property string itemId
    property var item
    property string title

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        PageHeader {
            Layout.fillWidth: true
            page: page
            title: page.title
            titleFont: Theme.serifTitle
        }
        EmptyView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            symbol: "book"
            text: qsTrId("page.pending")
            reloadable: false
        }
    }
}
