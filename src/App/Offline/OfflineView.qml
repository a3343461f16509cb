import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Hearthlark

// Offline mode: the downloaded audiobooks and, podcast by podcast, the downloaded episodes, read
// from the device only; why the server could not be reached, when that is known; the way back
// online and the account sheet. It loads when it comes on
// screen and when pulled down: which rows it lists changes only then, while each row follows its
// item's progress, download and player state.
Item {
    id: root
    objectName: "offlineView"
    property OfflineMode model: OfflineMode {}

    Component.onCompleted: model.load()
    // Once the first load has laid out the list, its first control takes the focus.
    property bool focusGiven: false
    function giveFocus() {
        if (!focusGiven && visible)
            focusGiven = DesktopInput.focusFirstControl(list)
    }
    Connections {
        target: root.model
        function onContentChanged() { Qt.callLater(root.giveFocus) }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        PageHeader {
            objectName: "offlineHeader"
            Layout.fillWidth: true
            title: qsTrId("title.offline")
        }

        // Why the server could not be reached, when that is known.
        Text {
            objectName: "offlineReason"
            Layout.fillWidth: true
            Layout.leftMargin: Theme.padding
            Layout.rightMargin: Theme.padding
            Layout.topMargin: 4
            visible: text.length > 0
            text: root.model.connectionProblem
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: Theme.subheadline
            color: Theme.secondaryText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        ListView {
            id: list
            objectName: "offlineList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            reuseItems: true
            model: root.model.rows
            topMargin: Theme.padding
            bottomMargin: Theme.padding + safeArea.bottomPadding
            // Pull to refresh: the load starts as the list is let go.
            onDragEnded: if (verticalOvershoot < -70) root.model.load()

            // With nothing downloaded at all, the list says so.
            header: Item {
                width: ListView.view.width
                height: emptySection.visible ? emptySection.implicitHeight : 0
                ListSection {
                    id: emptySection
                    objectName: "emptySection"
                    x: Theme.padding
                    width: parent.width - 2 * Theme.padding
                    visible: list.count === 0
                    header: qsTrId("downloads.audiobooks")
                    Text {
                        objectName: "downloadsEmpty"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Layout.fillWidth: true
                        Layout.margins: Theme.padding
                        text: qsTrId("downloads.empty")
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        font.pixelSize: Theme.caption.pixelSize
                        font.capitalization: Font.SmallCaps
                        color: Theme.secondaryText
                    }
                }
            }

            section.property: "section"
            section.delegate: Item {
                id: header
                required property string section
                readonly property bool isAudiobooks: section === "audiobooks"
                objectName: isAudiobooks ? "audiobooksSection" : "podcast-" + section.substring(8)
                width: ListView.view.width
                height: title.implicitHeight + 6 + (isFirst ? 0 : 22)
                // The first section starts at the top; the others keep their distance.
                readonly property bool isFirst: ListView.view.count > 0 && ListView.view.model.sectionAt(0) === section
                Text {
                    id: title
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 6
                    anchors.leftMargin: 2 * Theme.padding
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    text: root.model.sectionTitle(header.section)
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: Theme.caption.pixelSize
                    font.capitalization: header.isAudiobooks ? Font.AllUppercase : Font.MixedCase
                    color: Theme.secondaryText
                }
            }

            delegate: DeleteSwipeRow {
                id: row
                required property var item
                required property string itemId
                required property string kind
                required property bool hasProgress
                required property real progress
                required property bool started
                required property real remainingTime
                required property int downloadStatus
                required property bool isCurrent
                required property bool isPlaying
                // The rows of one section are drawn as one rounded group.
                readonly property bool firstInSection: ListView.previousSection !== ListView.section
                readonly property bool lastInSection: ListView.nextSection !== ListView.section
                objectName: (kind === "audiobook" ? "audiobook-" : "episode-") + itemId
                Accessible.name: item ? item.name : ""
                x: Theme.padding
                width: ListView.view.width - 2 * Theme.padding
                background: Rectangle {
                    color: Theme.surface
                    radius: Theme.cornerRadius
                    Rectangle {
                        visible: !row.firstInSection
                        anchors.top: parent.top
                        width: parent.width
                        height: Theme.cornerRadius
                        color: Theme.surface
                    }
                    Rectangle {
                        visible: !row.lastInSection
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: Theme.cornerRadius
                        color: Theme.surface
                    }
                }
                // A row kept for reuse is hidden; reused, it shows its new item closed.
                ListView.onPooled: visible = false
                ListView.onReused: {
                    swipe.close()
                    visible = true
                }
                row: Loader {
                    width: parent ? parent.width : 0
                    sourceComponent: row.kind === "audiobook" ? audiobookRow : episodeRow
                }
                onDeleteRequested: root.model.deleteDownload(itemId)

                Component {
                    id: audiobookRow
                    AudiobookRow {
                        audiobook: row.item
                        hasProgress: row.hasProgress
                        progress: row.progress
                        started: row.started
                        remainingTime: row.remainingTime
                        downloadStatus: row.downloadStatus
                        isCurrent: row.isCurrent
                        isPlaying: row.isPlaying
                        onPlayRequested: root.model.play(row.itemId)
                    }
                }
                Component {
                    id: episodeRow
                    EpisodeRow {
                        episode: row.item
                        hasProgress: row.hasProgress
                        progress: row.progress
                        remainingTime: row.remainingTime
                        downloadStatus: row.downloadStatus
                        isCurrent: row.isCurrent
                        isPlaying: row.isPlaying
                        horizontalPadding: Theme.padding
                        verticalPadding: 8
                        onPlayRequested: root.model.play(row.itemId)
                    }
                }
            }

            footer: Column {
                width: ListView.view.width
                topPadding: 22
                spacing: 22
                ListSection {
                    x: Theme.padding
                    width: parent.width - 2 * Theme.padding
                    ListButton {
                        objectName: "onlineButton"
                        text: qsTrId("offline.disable")
                        symbol: "network"
                        onClicked: root.model.goOnline()
                    }
                }
                ListSection {
                    x: Theme.padding
                    width: parent.width - 2 * Theme.padding
                    ListButton {
                        objectName: "manageAccountButton"
                        text: qsTrId("account.manage")
                        symbol: "server.rack"
                        onClicked: root.model.toggleAccountSheet()
                    }
                }
            }
        }
    }

    NowPlayingBarSafeAreaModel { id: safeArea }

    // The mini player bar while the player holds an item; it opens the full-screen player.
    NowPlayingBar {
        id: nowPlayingBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    Sheet {
        id: accountSheet
        objectName: "accountSheetPresenter"
        presented: root.model.accountSheetPresented
        onDismissed: root.model.accountSheetPresented = false
        content: Component { AccountSheet {} }
    }
}
