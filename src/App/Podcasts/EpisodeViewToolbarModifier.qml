import QtQuick
import QtQuick.Layouts
import Hearthlark

// The top bar of an episode's page. While the header is on screen the bar is transparent and holds
// a back button drawn to stand out from the cover's colour (none on the first page of a stack);
// once the header has scrolled away it gets its background, the ordinary back button and the
// episode's name as its title. Always at the trailing edge: download the episode ("arrow.down";
// a spinner while it downloads, which a click leaves running) or remove its download ("xmark"),
// and mark it finished or reset its progress.
Item {
    id: root
    objectName: "episodeToolbar"
    property var episode
    property bool navigationBarVisible: false
    property color backgroundColor: Theme.surface
    // Where the page stands on its stack (from the page's StackView attached properties).
    property bool presented: false
    property var stackView: null

    readonly property bool isLight: HeaderChrome.isLight(backgroundColor, 0.5)

    implicitHeight: 48

    ItemState { id: itemState }
    Binding {
        target: itemState
        property: "item"
        when: root.episode !== undefined && root.episode !== null
        value: root.episode
    }

    Rectangle {
        objectName: "episodeToolbarBackground"
        anchors.fill: parent
        visible: root.navigationBarVisible
        color: Theme.background
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.separator
        }
    }

    CustomBackButton {
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        visible: presented && !root.navigationBarVisible
        presented: root.presented
        stackView: root.stackView
        isLight: root.isLight
        navigationBarVisible: false
    }

    SymbolButton {
        objectName: "backButton"
        anchors.left: parent.left
        anchors.leftMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        visible: root.presented && root.navigationBarVisible
        symbolName: "chevron.left"
        color: Theme.accent
        text: qsTrId("navigation.back")
        onClicked: if (root.stackView) root.stackView.pop()
    }

    Text {
        objectName: "episodeToolbarTitle"
        anchors.centerIn: parent
        width: parent.width - 2 * 90
        visible: root.navigationBarVisible
        horizontalAlignment: Text.AlignHCenter
        text: root.episode ? root.episode.name : ""
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font: Theme.headline
        color: Theme.text
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        FullscreenToolbarButton {
            objectName: "downloadButton"
            // 0: none, 1: running, 2: downloaded.
            readonly property int status: itemState.downloadStatus
            symbolName: status === 2 ? "xmark" : "arrow.down"
            busy: status === 1
            text: qsTrId(status === 0 ? "download" : "download.remove")
            isLight: root.isLight
            navigationBarVisible: root.navigationBarVisible
            onClicked: {
                if (status === 0)
                    ItemActions.download(root.episode)
                else if (status === 2)
                    ItemActions.removeDownload(root.episode)
            }
        }
        ToolbarProgressButton {
            item: root.episode
            finished: itemState.finished
            isLight: root.isLight
            navigationBarVisible: root.navigationBarVisible
        }
    }
}
