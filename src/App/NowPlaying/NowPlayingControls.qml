import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Hearthlark

// The middle of the full-screen player: the progress bar over the active chapter, the time row,
// and skip back, play/pause and skip forward.
ColumnLayout {
    id: root
    objectName: "nowPlayingControls"
    property NowPlayingControlsModel model: NowPlayingControlsModel {}
    // The bar's copy of the playing flag chooses the symbol.
    property bool playing: false
    spacing: 6

    DragSlider {
        objectName: "progressSlider"
        Layout.fillWidth: true
        Layout.topMargin: 10
        Layout.bottomMargin: 10
        percentage: root.model.playedPercentage
        dragging: root.model.dragging
        keyStep: root.model.keyStepPercentage
        name: qsTrId("playback.position")
        valueText: qsTrId("playback.position.value %@ %@").arg(root.model.elapsedText).arg(root.model.durationText)
        onMoved: value => root.model.playedPercentage = value
        onDraggingRequested: value => root.model.dragging = value
        onEnded: root.model.seekToPlayedPercentage()
    }

    RowLayout {
        Layout.fillWidth: true
        Item {
            Layout.preferredWidth: 65
            implicitHeight: elapsed.implicitHeight
            BusyIndicator {
                objectName: "bufferingIndicator"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                visible: root.model.buffering
                running: visible
                width: 20
                height: 20
            }
            Text {
                id: elapsed
                objectName: "elapsedText"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                visible: !root.model.buffering
                text: root.model.elapsedText
                font: Theme.caption
                color: Theme.secondaryText
            }
        }
        Text {
            objectName: "middleText"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: root.model.middleText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 11
            color: Theme.secondaryText
        }
        Text {
            objectName: "durationText"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.preferredWidth: 65
            horizontalAlignment: Text.AlignRight
            text: root.model.durationText
            font: Theme.caption
            color: Theme.secondaryText
        }
    }

    RowLayout {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 35
        Layout.bottomMargin: 35
        spacing: 0
        SymbolButton {
            objectName: "skipBackwardsButton"
            symbolName: root.model.skipBackwardSymbol
            text: qsTrId("%lld skip.backward").arg(root.model.skipBackwardsInterval)
            symbolSize: 34
            onClicked: root.model.skipBackwards()
        }
        SymbolButton {
            objectName: "playPauseButton"
            Layout.leftMargin: 50
            Layout.rightMargin: 50
            symbolName: root.playing ? "pause.fill" : "play.fill"
            text: qsTrId(root.playing ? "playback.pause" : "play")
            symbolSize: 47
            onClicked: root.model.togglePlaying()
        }
        SymbolButton {
            objectName: "skipForwardsButton"
            symbolName: root.model.skipForwardSymbol
            text: qsTrId("%lld skip.forward").arg(root.model.skipForwardsInterval)
            symbolSize: 34
            onClicked: root.model.skipForwards()
        }
    }
}
