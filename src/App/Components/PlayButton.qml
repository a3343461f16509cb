import QtQuick
import Hearthlark

// The large listen or play button of the audiobook and episode headers. It always starts playback
// of its item; its symbol tells whether the item is the one playing now (the animated waveform
// while it plays, "pause.fill" while it is paused, else "play.fill"); its fill shows the progress;
// and while the item is started but not finished its title ends with the time left.
PlayNowButton {
    id: control
    // An ItemHandle of an audiobook or an episode.
    property var item
    // The item's live state.
    property bool isCurrent: false
    property bool isPlaying: false
    property bool hasProgress: false
    property real progress: 0
    property real remainingTime: 0

    readonly property string labelImage: isCurrent ? (isPlaying ? "waveform" : "pause.fill") : "play.fill"
    readonly property string title: qsTrId(item && item.isAudiobook ? "listen" : "play")
    readonly property bool showsTimeLeft: hasProgress && progress > 0 && progress < 1
    readonly property color labelColor: Theme.dark ? "black" : "white"

    objectName: "playButton"
    text: showsTimeLeft ? title + " \u2022 " + Durations.formatDurationShort(remainingTime, true, true) : title
    percentage: hasProgress && isFinite(progress) ? progress : 0
    Accessible.name: text

    contentItem: Item {
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight
        Row {
            id: label
            anchors.centerIn: parent
            spacing: 8
            WaveformSymbol {
                objectName: "playButtonWaveform"
                anchors.verticalCenter: parent.verticalCenter
                visible: control.labelImage === "waveform"
                animating: visible
                color: control.labelColor
            }
            Symbol {
                objectName: "playButtonSymbol"
                anchors.verticalCenter: parent.verticalCenter
                visible: control.labelImage !== "waveform"
                symbolName: control.labelImage
                color: control.labelColor
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                textFormat: Text.PlainText
                font: control.font
                color: control.labelColor
            }
        }
    }

    FocusRing {
        control: control
        // Around the button's face, which clips the fill of its progress.
        anchors.fill: control.background
        inset: -3
        radius: Theme.cornerRadius + 3
    }

    onClicked: ItemActions.play(item)
}
