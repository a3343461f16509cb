import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Hearthlark

// The tabs of a library's root screen: its LibraryTab children over a tab bar at the bottom. The
// first tab shows first; a tab is built when it is first shown, and keeps its pages while the root
// screen lives, until another library of the same kind takes its place: then every tab goes back
// to its first page, which starts over in the new library (the pages above it belong to the old
// one).
Item {
    id: root
    objectName: "libraryTabs"
    default property alias tabs: layout.data
    property alias currentIndex: bar.currentIndex
    // The library the tabs show.
    property string libraryId
    readonly property int count: layout.children.length
    readonly property LibraryTab currentTab: currentIndex >= 0 && currentIndex < count ? layout.children[currentIndex] : null

    function tab(index) {
        return layout.children[index]
    }

    onCurrentTabChanged: if (currentTab) currentTab.shown = true
    Component.onCompleted: if (currentTab) currentTab.shown = true

    onLibraryIdChanged: {
        for (let i = 0; i < count; ++i) {
            const stack = tab(i).stack
            if (stack && stack.depth > 1)
                stack.pop(null, StackView.Immediate)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        StackLayout {
            id: layout
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: bar.currentIndex
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.separator
        }
        TabBar {
            id: bar
            objectName: "libraryTabBar"
            Layout.fillWidth: true
            position: TabBar.Footer
            background: Rectangle { color: Theme.background }
            Repeater {
                model: layout.children
                TabButton {
                    id: button
                    required property var modelData
                    required property int index
                    objectName: "tabButton" + index
                    text: modelData.title
                    icon.source: Theme.symbol(modelData.symbol)
                    icon.width: 22
                    icon.height: 22
                    icon.color: checked ? Theme.accent : Theme.secondaryText
                    display: AbstractButton.TextUnderIcon
                    font: Theme.caption
                    // The Basic tab button draws its checked text in windowText, the others in
                    // brightText.
                    palette.windowText: Theme.accent
                    palette.brightText: Theme.secondaryText
                    background: Item {
                        FocusRing { control: button; inset: 2 }
                    }
                }
            }
        }
    }
}
