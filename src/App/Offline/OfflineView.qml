import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Hearthlark

// Offline mode: the downloaded audiobooks and, podcast by podcast, the downloaded episodes, read
// from the device only; the way back online and the account sheet. It loads when it comes on
// screen and when pulled down, and shows new state only after a load.
Item {
    id: root
    objectName: "offlineView"
    property OfflineMode model: OfflineMode {}

    Component.onCompleted: model.load()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        PageHeader {
            objectName: "offlineHeader"
            Layout.fillWidth: true
            title: qsTrId("title.offline")
        }

        Flickable {
            id: list
            objectName: "offlineList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: sections.implicitHeight + 2 * Theme.padding
            // Room for the mini player bar under the last row.
            bottomMargin: safeArea.bottomPadding
            clip: true
            // Pull to refresh: the load starts as the list is let go.
            onDragEnded: if (contentY < -70) root.model.load()

            ColumnLayout {
                id: sections
                x: Theme.padding
                y: Theme.padding
                width: list.width - 2 * Theme.padding
                spacing: 22

                ListSection {
                    id: audiobooksSection
                    objectName: "audiobooksSection"
                    Layout.fillWidth: true
                    readonly property bool nothingDownloaded: root.model.audiobooks.length === 0
                                                              && root.model.podcastSections.length === 0
                    // With nothing downloaded at all, it says so.
                    visible: root.model.audiobooks.length > 0 || nothingDownloaded
                    header: qsTrId("downloads.audiobooks")
                    Text {
                        objectName: "downloadsEmpty"
                        visible: audiobooksSection.nothingDownloaded
                        Layout.fillWidth: true
                        Layout.margins: Theme.padding
                        text: qsTrId("downloads.empty")
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        font.pixelSize: Theme.caption.pixelSize
                        font.capitalization: Font.SmallCaps
                        color: Theme.secondaryText
                    }
                    Repeater {
                        model: root.model.audiobooks
                        DeleteSwipeRow {
                            required property var modelData
                            required property int index
                            objectName: "audiobook-" + modelData.id
                            Layout.fillWidth: true
                            row: AudiobookRow {
                                width: parent ? parent.width : 0
                                audiobook: modelData
                                labelImage: "play"
                                onPlayRequested: root.model.play(modelData.id)
                            }
                            onDeleteRequested: root.model.deleteAudiobooks([index])
                        }
                    }
                }

                Repeater {
                    model: root.model.podcastSections
                    ListSection {
                        id: podcastSection
                        required property var modelData
                        objectName: "podcast-" + modelData.id
                        Layout.fillWidth: true
                        header: modelData.name
                        headerCapitalized: false
                        Repeater {
                            model: podcastSection.modelData.episodes
                            DeleteSwipeRow {
                                required property var modelData
                                required property int index
                                objectName: "episode-" + modelData.id
                                Layout.fillWidth: true
                                row: EpisodeRow {
                                    width: parent ? parent.width : 0
                                    episode: modelData
                                    onPlayRequested: root.model.play(modelData.id)
                                }
                                onDeleteRequested: root.model.deleteEpisodes(podcastSection.modelData.id, [index])
                            }
                        }
                    }
                }

                ListSection {
                    Layout.fillWidth: true
                    ListButton {
                        objectName: "onlineButton"
                        text: qsTrId("offline.disable")
                        symbol: "network"
                        onClicked: root.model.goOnline()
                    }
                }
                ListSection {
                    Layout.fillWidth: true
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
