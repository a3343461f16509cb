import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Hearthlark

// The search tab of either kind of library: a search field under the title, and the hits of the
// newest search in four sections (audiobooks, podcasts, series, authors; a section only when it
// has hits), each row opening its page on this tab's stack. Every change of the text searches at
// once; the hits of the search before stay until the new one answers. Before the first search an
// invitation to search shows; a failed search shows its failure (with a retry), one that finds
// nothing the empty state.
Item {
    id: root
    objectName: "searchView"
    property string libraryId
    readonly property alias controller: search
    readonly property alias field: field
    readonly property alias flickable: flickable
    readonly property var stack: StackView.view

    // Where the audiobook, series and author hits lead (the audiobook library's own pages), in
    // this library.
    property AudiobookPages audiobookPages: AudiobookPages { libraryId: root.libraryId }
    property font titleFont: Theme.headline
    readonly property PodcastPages podcastPages: PodcastPages {}

    SearchController {
        id: search
        libraryId: root.libraryId
    }
    NowPlayingBarSafeAreaModel { id: safeArea }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        PageHeader {
            Layout.fillWidth: true
            page: root
            title: qsTrId("title.search")
            titleFont: root.titleFont
            AccountSheetToolbarModifier {}
        }
        TextField {
            id: field
            objectName: "searchField"
            Layout.fillWidth: true
            Layout.leftMargin: Theme.padding
            Layout.rightMargin: Theme.padding
            Layout.bottomMargin: 8
            focus: true
            placeholderText: qsTrId("search.field")
            placeholderTextColor: Theme.secondaryText
            color: Theme.text
            font: Theme.body
            leftPadding: 34
            Accessible.name: qsTrId("search.field")
            inputMethodHints: Qt.ImhNoPredictiveText
            onTextChanged: search.query = text
            Keys.onEscapePressed: event => {
                if (text.length > 0) {
                    clear()
                    event.accepted = true
                } else {
                    event.accepted = false
                }
            }
            Keys.onDownPressed: flickable.forceActiveFocus()
            background: Rectangle {
                implicitHeight: 36
                radius: 10
                color: Theme.separator
                border.color: field.activeFocus ? Theme.accent : "transparent"
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 10
                    symbolName: "magnifyingglass"
                    color: Theme.secondaryText
                    sourceSize.width: 16
                    sourceSize.height: 16
                }
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Flickable {
                id: flickable
                objectName: "searchResults"
                anchors.fill: parent
                visible: search.searched && status.showsContent
                clip: true
                contentWidth: width
                contentHeight: sections.implicitHeight + safeArea.bottomPadding
                boundsBehavior: Flickable.DragOverBounds
                ScrollBar.vertical: ListScrollBar {}
                Keys.onUpPressed: flickable.flick(0, 800)
                Keys.onDownPressed: flickable.flick(0, -800)
                Column {
                    id: sections
                    width: flickable.width
                    SearchSection {
                        objectName: "section-audiobooks"
                        title: qsTrId("section.audiobooks")
                        model: search.audiobooks
                        delegate: SearchHit {
                            id: hit
                            onActivated: root.audiobookPages.openAudiobook(root.stack, item)
                            onMenuRequested: (x, y) => {
                                const at = hit.mapToItem(root, x, y)
                                audiobookMenu.openFor(item, at.x, at.y)
                            }
                            AudiobookRow {
                                width: hit.width
                                audiobook: hit.item
                                hasProgress: hit.hasProgress
                                progress: hit.progress
                                started: hit.started
                                remainingTime: hit.remainingTime
                                downloadStatus: hit.downloadStatus
                                isCurrent: hit.isCurrent
                                isPlaying: hit.isPlaying
                                onPlayRequested: ItemActions.play(hit.item)
                            }
                        }
                    }
                    SearchSection {
                        objectName: "section-podcasts"
                        title: qsTrId("section.podcasts")
                        model: search.podcasts
                        delegate: SearchHit {
                            id: hit
                            onActivated: root.podcastPages.openPodcast(root.stack, item)
                            onMenuRequested: (x, y) => podcastMenu.openForPodcast(item, hit, x, y)
                            PodcastRow {
                                width: hit.width
                                podcast: hit.item
                            }
                        }
                    }
                    SearchSection {
                        objectName: "section-series"
                        title: qsTrId("section.series")
                        model: search.series
                        delegate: SearchHit {
                            id: hit
                            onActivated: root.audiobookPages.openSeries(root.stack, item)
                            SeriesRow {
                                width: hit.width
                                series: hit.item
                            }
                        }
                    }
                    SearchSection {
                        objectName: "section-authors"
                        title: qsTrId("section.authors")
                        model: search.authors
                        delegate: SearchHit {
                            id: hit
                            onActivated: root.audiobookPages.openAuthor(root.stack, item)
                            AuthorRow {
                                width: hit.width
                                author: hit.item
                            }
                        }
                    }
                }
            }

            ColumnLayout {
                objectName: "searchInvitation"
                anchors.centerIn: parent
                width: Math.min(parent.width - 2 * Theme.padding, 320)
                visible: !search.searched
                spacing: 10
                Symbol {
                    Layout.alignment: Qt.AlignHCenter
                    symbolName: "magnifyingglass"
                    color: Theme.secondaryText
                    sourceSize.width: 48
                    sourceSize.height: 48
                }
                Text {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    text: qsTrId("search.empty.title")
                    textFormat: Text.PlainText
                    font: Theme.headline
                    color: Theme.text
                }
                Text {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    text: qsTrId("search.empty.description")
                    textFormat: Text.PlainText
                    font: Theme.subheadline
                    color: Theme.secondaryText
                }
            }

            ScreenStatus {
                id: status
                anchors.fill: parent
                visible: search.searched
                // Nothing to load again before the first search.
                controller: search.searched ? search : null
                flickable: flickable
                page: root
                emptyText: qsTrId("search.nothing")
                emptySymbol: "magnifyingglass"
                errorTitle: qsTrId("search.failed")
                errorSymbol: "magnifyingglass"
            }
        }
    }

    PodcastContextMenu {
        id: podcastMenu
        stack: root.stack
    }
    AudiobookContextMenu {
        id: audiobookMenu
        pages: root.audiobookPages
        stack: root.stack
    }
}
