import QtQuick
import QtQuick.Layouts
import Hearthlark

// A titled home row of podcasts: the row's label over the row of covers.
ColumnLayout {
    id: root
    property string title
    // An item list model of podcasts.
    property var podcasts
    // A PodcastContextMenu for the covers.
    property var contextMenu
    signal opened(var podcast)

    spacing: 8
    RowTitle {
        Layout.fillWidth: true
        title: root.title
    }
    PodcastsRow {
        Layout.fillWidth: true
        Layout.preferredHeight: implicitHeight
        model: root.podcasts
        Accessible.name: root.title
        contextMenu: root.contextMenu
        onOpened: podcast => root.opened(podcast)
    }
}
