import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Hearthlark

// The top block of an audiobook's page: the large cover, the series link, the title, the author
// link, the narrator with the explicit and abridged marks and the length, and the play button.
// The two links lead to the series and the author once the page knows their ids; while the page
// still looks one up its link waits (disabled), and once the look-up found nothing it leads to the
// unavailable view. An invisible probe at its top tells the page when the header has scrolled
// far enough for the top bar to show (`navigationBarVisible`).
Item {
    id: root
    objectName: "audiobookHeader"
    // An ItemHandle of the audiobook.
    property var audiobook
    // The audiobook's live state (ItemState).
    property ItemState itemState
    // The page's author and series loads (AudiobookAuthorLoad, AudiobookSeriesLoad).
    property var authorLoad
    property var seriesLoad
    property bool navigationBarVisible: false
    // Room above the cover for the transparent top bar.
    property real topInset: 48

    readonly property string seriesText: !audiobook ? ""
        : audiobook.audiobookSeriesName.length > 0 ? audiobook.audiobookSeriesName : audiobook.seriesName
    // A link waits for the look-up that gives its target.
    readonly property bool authorLinkReady: authorLoad !== null && (authorLoad.hasAuthorId || !authorLoad.loading)
    readonly property bool seriesLinkReady: seriesLoad !== null && (seriesLoad.hasSeriesId || !seriesLoad.loading)
    readonly property alias seriesLink: seriesLink
    readonly property alias authorLink: authorLink
    readonly property alias playButton: playButton

    signal seriesOpened()
    signal authorOpened()

    implicitHeight: column.implicitHeight + topInset

    GeometryRectangle {
        width: parent.width
        height: 0
        treshold: -250
        onNavigationBarVisibleChanged: root.navigationBarVisible = navigationBarVisible
    }

    ColumnLayout {
        id: column
        y: root.topInset
        // A column that reads well, centred in a wide window.
        x: Theme.readableInset(root.width, Theme.padding)
        width: root.width - 2 * x
        spacing: 8

        ItemImage {
            objectName: "audiobookHeaderCover"
            // 50 on either side, as large as a window of a phone's width shows it at most.
            readonly property real side: Math.max(80, Math.min(column.width - 100, 340))
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: side
            Layout.preferredHeight: side
            image: root.audiobook ? root.audiobook.image : undefined
        }

        AbstractButton {
            id: seriesLink
            objectName: "seriesLink"
            visible: root.seriesText.length > 0
            enabled: root.seriesLinkReady
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: column.width
            padding: 5
            focusPolicy: Qt.StrongFocus
            Accessible.name: root.seriesText
            contentItem: Text {
                text: root.seriesText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: Theme.caption.pixelSize
                font.bold: true
                font.underline: true
                color: Theme.text
                opacity: seriesLink.enabled ? (seriesLink.pressed ? 0.6 : 1) : 0.5
            }
            background: Item {
                FocusRing { control: seriesLink }
            }
            onClicked: root.seriesOpened()
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: 5
            Layout.bottomMargin: 5
            spacing: 0

            Text {
                objectName: "audiobookTitle"
                Accessible.role: Accessible.Heading
                Accessible.name: text
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: root.audiobook ? root.audiobook.name : ""
                textFormat: Text.PlainText
                font: Theme.serifHeadline
                color: Theme.text
            }

            AbstractButton {
                id: authorLink
                objectName: "authorLink"
                visible: root.audiobook ? root.audiobook.hasAuthor : false
                enabled: root.authorLinkReady
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: column.width
                topPadding: 4
                bottomPadding: 4
                leftPadding: 4
                rightPadding: 22
                focusPolicy: Qt.StrongFocus
                Accessible.name: root.audiobook ? root.audiobook.author : ""
                contentItem: Item {
                    implicitWidth: authorText.implicitWidth
                    implicitHeight: authorText.implicitHeight
                    opacity: authorLink.enabled ? (authorLink.pressed ? 0.6 : 1) : 0.5
                    Text {
                        id: authorText
                        width: parent.width
                        text: root.audiobook ? root.audiobook.author : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: Theme.subheadline
                        color: Theme.text
                    }
                    Symbol {
                        anchors.left: authorText.left
                        anchors.leftMargin: Math.min(authorText.implicitWidth, authorText.width) + 4
                        anchors.verticalCenter: authorText.verticalCenter
                        symbolName: "chevron.right.circle"
                        color: Theme.text
                        sourceSize.width: 13
                        sourceSize.height: 13
                    }
                }
                background: Item {
                    FocusRing { control: authorLink }
                }
                onClicked: root.authorOpened()
            }

            Row {
                objectName: "audiobookDetailLine"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: column.width
                spacing: 3
                readonly property bool marked: root.audiobook !== undefined && root.audiobook !== null
                    && (root.audiobook.hasNarrator || root.audiobook.explicit || root.audiobook.abridged)
                Text {
                    objectName: "audiobookNarrator"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    visible: root.audiobook ? root.audiobook.hasNarrator : false
                    width: Math.min(implicitWidth, column.width - 120)
                    anchors.verticalCenter: parent.verticalCenter
                    text: visible ? qsTrId("audiobook.narrtor %@").arg(root.audiobook.narrator) : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Theme.caption
                    color: Theme.secondaryText
                }
                Symbol {
                    objectName: "explicitMark"
                    visible: root.audiobook ? root.audiobook.explicit : false
                    anchors.verticalCenter: parent.verticalCenter
                    symbolName: "e.square.fill"
                    color: Theme.secondaryText
                    sourceSize.width: 13
                    sourceSize.height: 13
                }
                Symbol {
                    objectName: "abridgedMark"
                    visible: root.audiobook ? root.audiobook.abridged : false
                    anchors.verticalCenter: parent.verticalCenter
                    symbolName: "a.square.fill"
                    color: Theme.secondaryText
                    sourceSize.width: 13
                    sourceSize.height: 13
                }
                Text {
                    objectName: "audiobookDuration"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: root.audiobook ? Durations.formatLargestUnit(root.audiobook.duration) : ""
                    anchors.verticalCenter: parent.verticalCenter
                    readonly property string length: root.audiobook ? Durations.formatLargestUnit(root.audiobook.duration) : ""
                    text: (parent.marked && length.length > 0 ? " \u2022 " : "") + length
                    textFormat: Text.PlainText
                    font: Theme.caption
                    color: Theme.secondaryText
                }
            }
        }

        PlayButton {
            id: playButton
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Math.min(column.width, 320)
            item: root.audiobook
            isCurrent: root.itemState ? root.itemState.isCurrent : false
            isPlaying: root.itemState ? root.itemState.isPlaying : false
            hasProgress: root.itemState ? root.itemState.hasProgress : false
            progress: root.itemState ? root.itemState.progress : 0
            remainingTime: root.itemState ? root.itemState.remainingTime : 0
        }
    }
}
