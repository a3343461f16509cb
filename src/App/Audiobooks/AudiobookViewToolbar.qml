import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Hearthlark

// The top bar of an audiobook's page. While the cover is on screen the bar is transparent and
// holds a back button drawn over the page (none on the first page of a stack); once the header
// has scrolled away it gets its background, the ordinary back button and a two-line title of the
// name and the author. At its trailing end: the download button (download; a spinner while it
// runs; remove once downloaded) and the menu: the author's and the series' pages (once the page
// knows their ids), mark finished or reset, and remove the download.
Item {
    id: root
    objectName: "audiobookToolbar"
    // An ItemHandle of the audiobook.
    property var audiobook
    // The audiobook's live state (ItemState).
    property ItemState itemState
    property bool hasAuthorId: false
    property bool hasSeriesId: false
    property bool navigationBarVisible: false
    property bool presented: false
    property var stackView: null
    readonly property int downloadStatus: itemState ? itemState.downloadStatus : -1
    readonly property alias menu: menu
    readonly property alias downloadButton: downloadButton

    signal authorOpened()
    signal seriesOpened()

    // The menu's entries as they stand, with what each does.
    readonly property var menuActions: {
        const actions = []
        if (hasAuthorId)
            actions.push({ "action": "author", "text": qsTrId("author.view"), "symbol": "person" })
        if (hasSeriesId)
            actions.push({ "action": "series", "text": qsTrId("series.view"), "symbol": "text.justify.leading" })
        actions.push({ "divider": true })
        const finished = itemState ? itemState.finished : false
        actions.push({ "action": "finished", "text": qsTrId(finished ? "progress.reset" : "progress.complete"),
                       "symbol": finished ? "minus" : "checkmark" })
        if (downloadStatus > 0) {
            actions.push({ "divider": true })
            actions.push({ "action": "remove", "text": qsTrId("download.remove"), "symbol": "trash" })
        }
        return actions
    }
    function runMenuAction(action) {
        if (action === "author")
            authorOpened()
        else if (action === "series")
            seriesOpened()
        else if (action === "finished")
            ItemActions.setFinished(audiobook, !(itemState && itemState.finished))
        else if (action === "remove")
            ItemActions.removeDownload(audiobook)
    }
    // The download button: the status as it is when it is pressed decides.
    function toggleDownload() {
        if (downloadStatus === 0)
            ItemActions.download(audiobook)
        else if (downloadStatus === 2)
            ItemActions.removeDownload(audiobook)
    }

    implicitHeight: 48

    Rectangle {
        objectName: "audiobookToolbarBackground"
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
        visible: root.presented && !root.navigationBarVisible
        presented: root.presented
        stackView: root.stackView
        navigationBarVisible: root.navigationBarVisible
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

    Column {
        objectName: "audiobookToolbarTitle"
        anchors.centerIn: parent
        width: parent.width - 2 * 92
        visible: root.navigationBarVisible
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.audiobook ? root.audiobook.name : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: Theme.serifHeadline.family
            font.pixelSize: Theme.headline.pixelSize
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Text {
            objectName: "audiobookToolbarAuthor"
            width: parent.width
            visible: root.audiobook ? root.audiobook.hasAuthor : false
            horizontalAlignment: Text.AlignHCenter
            text: root.audiobook ? root.audiobook.author : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 11
            color: Theme.secondaryText
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        FullscreenToolbarButton {
            id: downloadButton
            objectName: "downloadButton"
            symbolName: root.downloadStatus === 2 ? "xmark" : "arrow.down"
            busy: root.downloadStatus === 1
            text: qsTrId(root.downloadStatus === 0 ? "download" : "download.remove")
            navigationBarVisible: root.navigationBarVisible
            onClicked: root.toggleDownload()
        }
        FullscreenToolbarButton {
            id: menuButton
            objectName: "audiobookMenuButton"
            symbolName: "ellipsis"
            text: qsTrId("audiobook.context")
            navigationBarVisible: root.navigationBarVisible
            onClicked: menu.open()
            ActionMenu {
                id: menu
                objectName: "audiobookMenu"
                entryPrefix: "audiobookMenuEntry"
                // Below the button, its right edge at the button's.
                x: menuButton.width - implicitWidth
                y: menuButton.height + 6
                focus: true
                entries: root.menuActions
                onChosen: index => root.runMenuAction(root.menuActions[index].action)
            }
        }
    }
}
