import QtQuick
import QtQuick.Layouts
import Hearthlark

// A titled home row of episodes: the row's label over the episode table.
ColumnLayout {
    id: root
    property string title
    // An item list model of episodes.
    property var episodes
    property int amount: 2
    // An EpisodeContextMenu for the rows.
    property var contextMenu
    signal opened(var episode)

    spacing: 8
    RowTitle {
        Layout.fillWidth: true
        title: root.title
    }
    EpisodesTable {
        Layout.fillWidth: true
        Layout.preferredHeight: implicitHeight
        model: root.episodes
        Accessible.name: root.title
        amount: root.amount
        contextMenu: root.contextMenu
        onOpened: episode => root.opened(episode)
    }
}
