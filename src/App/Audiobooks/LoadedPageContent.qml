import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// The body of a page that opens what it shows by id (the author and series loaders): the loading
// view under a top bar with the way back, then the page that shows it (`content`, made once the
// controller is Ready) in its place; what cannot be loaded shows the unavailable view (`title`,
// `symbol`) with a retry.
Item {
    id: root
    // The loader's controller, and the page it stands on.
    property ScreenController controller
    property Item page
    property string title
    property string symbol
    property Component content
    readonly property Item item: shown.item
    readonly property alias unavailable: unavailable

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }
    PageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        visible: root.controller.loadState !== ScreenController.Ready
        page: root.page
    }
    LoadingView {
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: root.controller.loadState === ScreenController.Loading
    }
    ErrorView {
        id: unavailable
        objectName: "unavailableView"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: root.controller.loadState === ScreenController.Failed || root.controller.loadState === ScreenController.Empty
        symbol: root.symbol
        title: root.title
        retryable: true
        onRetry: root.controller.reload()
    }
    Loader {
        id: shown
        anchors.fill: parent
        active: root.controller.loadState === ScreenController.Ready
        sourceComponent: root.content
    }
}
