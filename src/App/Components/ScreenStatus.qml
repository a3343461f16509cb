import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// What a screen shows in place of its content, bound to its controller: the loading view until the
// first answer, the error view with a retry when the load failed (saying so when what the page
// shows does not exist, or when the server's certificate is not trusted: FailureTexts), the empty
// state with a retry after a successful empty answer, and nothing over the content once there is
// some. Lay it over the screen's content and show the content while `showsContent`.
//
// Loading again: F5 and Ctrl+R while the page is on screen, pulling the screen's list
// (`flickable`) past its top, and pulling these views down.
Item {
    id: root
    objectName: "screenStatus"
    property ScreenController controller
    // The screen's scrolling content, if any.
    property Flickable flickable
    property string emptyText: qsTrId("empty.text")
    property string emptySymbol: "tray"
    // The error view's title and symbol for a screen that names what it could not show; empty: the
    // shared ones.
    property string errorTitle: ""
    property string errorSymbol: "xmark.circle"
    // The page it belongs to: the refresh keys work while it is visible.
    property Item page: parent
    // Whether the refresh keys stay with this screen while it shows its content. Not where the
    // content is made of screens with refresh keys of their own (the library root, a podcast
    // opened by id): two shortcuts for the same keys would fire neither.
    property bool keysOverContent: true
    // How far past the top a pull goes before it loads again.
    readonly property int pullDistance: 70

    readonly property int loadState: controller ? controller.loadState : ScreenController.Loading
    readonly property bool showsContent: loadState === ScreenController.Ready

    // The user asked: a failure over content that stays is said in the message toast.
    function reload() {
        if (controller)
            controller.refresh()
    }

    Flickable {
        id: pullArea
        objectName: "statusPullArea"
        anchors.fill: parent
        visible: !root.showsContent
        contentWidth: width
        contentHeight: height
        boundsBehavior: Flickable.DragOverBounds
        onDragEnded: if (contentY < -root.pullDistance) root.reload()

        LoadingView {
            width: pullArea.width
            height: pullArea.height
            visible: root.loadState === ScreenController.Loading
        }
        ErrorView {
            objectName: "statusError"
            width: pullArea.width
            height: pullArea.height
            visible: root.loadState === ScreenController.Failed
            retryable: true
            readonly property int errorKind: root.controller !== null ? root.controller.errorKind : ScreenController.None
            symbol: root.errorSymbol
            title: root.errorTitle.length > 0 ? root.errorTitle : FailureTexts.statusTitle(errorKind)
            text: FailureTexts.statusText(errorKind)
            onRetry: root.reload()
        }
        EmptyView {
            objectName: "statusEmpty"
            width: pullArea.width
            height: pullArea.height
            visible: root.loadState === ScreenController.Empty
            symbol: root.emptySymbol
            text: root.emptyText
            onRetry: root.reload()
        }
    }

    Connections {
        target: root.flickable
        function onDragEnded() {
            if (root.flickable.contentY - root.flickable.originY + root.flickable.topMargin < -root.pullDistance)
                root.reload()
        }
    }

    // While the list is pulled down, and while it loads again under its content.
    BusyIndicator {
        objectName: "refreshIndicator"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8
        width: 32
        height: 32
        readonly property real pulled: root.flickable
            ? Math.max(0, -(root.flickable.contentY - root.flickable.originY + root.flickable.topMargin)) : 0
        visible: root.showsContent && (pulled > 0 || (root.controller !== null && root.controller.loading))
        opacity: root.controller !== null && root.controller.loading ? 1 : Math.min(1, pulled / root.pullDistance)
        running: visible
    }

    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        enabled: root.controller !== null && root.page !== null && root.page.visible
                 && (root.keysOverContent || !root.showsContent)
        onActivated: root.reload()
    }
}
