import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Hearthlark

// The list row of one audiobook: its cover (85 wide) beside the author and release year, the
// title, and the play button. The button's symbol shows the player's state for this audiobook
// (the animated waveform while it plays, pause while it is paused, else play) and its text the
// listening time left, or the whole duration when the audiobook has no progress yet; it always
// asks to play the audiobook from where it was left (playRequested), also while it plays.
// The live state comes in as properties, bound to a list's roles (or an ItemState).
Item {
    id: root
    objectName: "audiobookRow"
    // An ItemHandle of the audiobook.
    property var audiobook
    // The audiobook's live state.
    property bool hasProgress: false
    property real progress: 0
    property bool started: false
    property real remainingTime: 0
    property int downloadStatus: -1
    property bool isCurrent: false
    property bool isPlaying: false

    // "play", "pause" or "waveform".
    property string labelImage: isCurrent ? (isPlaying ? "waveform" : "pause") : "play"
    readonly property string timeText: AudiobookRowText.timeText(hasProgress, remainingTime,
                                                                 audiobook ? audiobook.duration : NaN)
    readonly property alias playButton: playButton
    // What a screen reader says of the row beside its title: the author, the year, the time.
    readonly property string accessibleDescription: !audiobook ? ""
        : [audiobook.hasAuthor ? audiobook.author : "", audiobook.released, timeText].filter(part => part.length > 0).join(", ")

    signal playRequested()
    signal contextMenuRequested(point position)

    implicitWidth: 320
    implicitHeight: layout.implicitHeight + 16

    RowLayout {
        id: layout
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: Theme.padding
        anchors.rightMargin: Theme.padding
        spacing: 8

        AudiobookCover {
            objectName: "audiobookRowCover"
            Layout.preferredWidth: 85
            Layout.preferredHeight: 85
            Layout.alignment: Qt.AlignVCenter
            item: root.audiobook
            progress: root.progress
            started: root.started
            downloadStatus: root.downloadStatus
            onContextMenuRequested: position => root.contextMenuRequested(mapToItem(root, position))
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 5
            Layout.alignment: Qt.AlignVCenter
            spacing: 3

            Text {
                objectName: "audiobookCaption"
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.audiobook ? AudiobookRowText.caption(root.audiobook) : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.caption
                color: Theme.secondaryText
            }
            Text {
                objectName: "audiobookName"
                Layout.fillWidth: true
                text: root.audiobook ? root.audiobook.name : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.serifHeadline.family
                font.pixelSize: Theme.headline.pixelSize
                font.weight: Font.DemiBold
                color: Theme.text
            }
            // The button is as wide as its label, up to the column's width.
            Item {
                Layout.fillWidth: true
                Layout.topMargin: 1
                implicitHeight: playButton.implicitHeight
                AbstractButton {
                    id: playButton
                    objectName: "playButton"
                    width: Math.min(implicitWidth, parent.width)
                    focusPolicy: Qt.TabFocus
                    padding: 2
                    Accessible.name: qsTrId("play") + ", " + root.timeText
                    contentItem: RowLayout {
                        spacing: 6
                        Rectangle {
                            objectName: "rowPlaySymbol"
                            readonly property string symbolName: root.labelImage
                            Layout.preferredWidth: 24
                            Layout.preferredHeight: 24
                            radius: 12
                            color: Theme.secondaryText
                            opacity: playButton.pressed ? 0.6 : 1
                            Symbol {
                                anchors.centerIn: parent
                                anchors.horizontalCenterOffset: root.labelImage === "play" ? 1 : 0
                                visible: root.labelImage !== "waveform"
                                symbolName: root.labelImage === "pause" ? "pause.fill" : "play.fill"
                                color: Theme.surface
                                sourceSize.width: 12
                                sourceSize.height: 12
                            }
                            WaveformSymbol {
                                objectName: "rowWaveform"
                                anchors.centerIn: parent
                                visible: root.labelImage === "waveform"
                                animating: visible
                                size: 14
                                color: Theme.surface
                            }
                        }
                        Text {
                            objectName: "rowTimeText"
                            Layout.fillWidth: true
                            text: root.timeText
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: Theme.subheadline
                            color: Theme.secondaryText
                        }
                    }
                    background: Item {
                        FocusRing { control: playButton }
                    }
                    onClicked: root.playRequested()
                }
            }
        }
    }
}
