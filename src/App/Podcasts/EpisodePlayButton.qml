import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Hearthlark

// The small capsule beside an episode in rows and cards: the player's state ("play.fill", the
// animated "waveform" while the episode plays, a still "pause.fill" while it is paused) and where
// the user stands: the episode's length, the time left (with a small bar once started), or
// "progress.completed". A click asks for the episode to start (clicked()); it never pauses.
// `highlighted` is the look on the featured cards: a white capsule out of which the label is cut,
// so that the card shows through symbol, text and bar (drawn dark where there are no shaders).
AbstractButton {
    id: control
    // An ItemHandle of the episode.
    property var item
    property bool highlighted: false
    // The episode's live state.
    property bool isCurrent: false
    property bool isPlaying: false
    property bool hasProgress: false
    property real progress: 0
    property real remainingTime: 0

    readonly property string symbolName: isCurrent ? (isPlaying ? "waveform" : "pause.fill") : "play.fill"
    readonly property bool finished: hasProgress && progress >= 1
    readonly property bool showsBar: hasProgress && progress > 0 && progress < 1
    readonly property string timeText: hasProgress ? Durations.formatMinutesOrClock(remainingTime)
                                                   : Durations.formatMinutesOrClock(item ? item.duration ?? 0 : 0)
    readonly property color labelColor: highlighted ? "black" : Theme.text
    // The label is cut out of the capsule (highlighted, with a renderer that can).
    readonly property bool cutOut: highlighted && GraphicsInfo.api !== GraphicsInfo.Software

    objectName: "episodePlayButton"
    focusPolicy: Qt.StrongFocus
    topPadding: 6
    bottomPadding: 6
    leftPadding: 12
    rightPadding: 12
    Accessible.name: qsTrId("play") + ", " + (finished ? qsTrId("progress.completed") : timeText)

    contentItem: RowLayout {
        spacing: 6
        opacity: control.pressed ? 0.6 : 1
        Item {
            implicitWidth: 12
            implicitHeight: 12
            WaveformSymbol {
                objectName: "episodePlayWaveform"
                anchors.centerIn: parent
                visible: control.symbolName === "waveform"
                animating: visible && control.isPlaying
                size: 12
                color: control.labelColor
            }
            Symbol {
                objectName: "episodePlaySymbol"
                anchors.centerIn: parent
                visible: control.symbolName !== "waveform"
                symbolName: control.symbolName
                color: control.labelColor
                sourceSize.width: 11
                sourceSize.height: 11
            }
        }
        Text {
            objectName: "episodeCompleted"
            visible: control.finished
            text: qsTrId("progress.completed")
            textFormat: Text.PlainText
            font.pixelSize: Theme.caption.pixelSize
            font.capitalization: Font.SmallCaps
            font.bold: true
            color: control.labelColor
        }
        Rectangle {
            objectName: "episodeProgressBar"
            visible: control.showsBar
            implicitWidth: 50
            implicitHeight: 7
            radius: height / 2
            color: Qt.rgba(0.5, 0.5, 0.5, 0.25)
            Rectangle {
                objectName: "episodeProgressFill"
                width: Math.max(control.progress * 50, 5)
                height: parent.height
                radius: height / 2
                color: control.highlighted ? "black" : (Theme.dark ? "white" : "black")
            }
        }
        Text {
            objectName: "episodeTime"
            visible: !control.finished
            text: control.timeText
            textFormat: Text.PlainText
            font: Theme.caption
            color: control.labelColor
        }
    }

    background: Item {
        Rectangle {
            objectName: "episodePlayCapsule"
            anchors.fill: parent
            radius: height / 2
            color: control.highlighted ? "white" : Qt.rgba(Theme.secondaryText.r, Theme.secondaryText.g, Theme.secondaryText.b, 0.25)
            layer.enabled: control.cutOut
            layer.effect: ReverseMask {
                mask: control.contentItem
                maskRect: Qt.rect(-control.leftPadding, -control.topPadding, control.width, control.height)
            }
        }
        FocusRing {
            shown: control.visualFocus
            inset: -3
            radius: parent.height / 2 + 3
        }
    }
}
