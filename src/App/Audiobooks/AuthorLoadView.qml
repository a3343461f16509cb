import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// An author opened by id alone (from an audiobook's page or its context menu): the loading view
// while the author and the author's books load, then the author's page in its place with those
// books. An author that cannot be loaded shows the unavailable view with a retry.
Item {
    id: root
    objectName: "authorLoadView"
    // The author's id.
    property string itemId
    property QtObject pages
    readonly property alias controller: authorLoad
    readonly property Item content: authorPage.item
    readonly property var stackView: StackView.view

    AuthorLoadModel {
        id: authorLoad
        authorId: root.itemId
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
        visible: authorLoad.loadState !== ScreenController.Ready
        page: root
    }
    LoadingView {
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: authorLoad.loadState === ScreenController.Loading
    }
    ErrorView {
        objectName: "authorUnavailable"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: authorLoad.loadState === ScreenController.Failed || authorLoad.loadState === ScreenController.Empty
        symbol: "person"
        title: qsTrId("error.unavailable.author")
        retryable: true
        onRetry: authorLoad.reload()
    }
    Loader {
        id: authorPage
        anchors.fill: parent
        active: authorLoad.loadState === ScreenController.Ready
        sourceComponent: AuthorView {
            item: authorLoad.author
            audiobooks: authorLoad.audiobooks
            pages: root.pages
            stack: root.stackView
            page: root
        }
    }
}
