import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Hearthlark

// The mini player bar at the bottom of a screen while the player holds an item: cover, name,
// play/pause and skip forward. A tap opens the full-screen player; a long press (or a right
// click) opens a menu with a preview of the item and the stop action. The screen that holds it
// keeps `height` free at its bottom (0 while there is no item).
Item {
    id: root
    objectName: "nowPlayingBar"
    property NowPlayingBarModel model: NowPlayingBarModel {}

    implicitHeight: model.hasItem ? 65 : 0
    height: implicitHeight
    visible: model.hasItem
    Behavior on implicitHeight { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }

    // What the bar shows is made when the player first holds an item (and kept): most starts
    // show no bar.
    readonly property bool hasItem: model.hasItem
    onHasItemChanged: if (hasItem) content.active = true
    Component.onCompleted: if (hasItem) content.active = true

    Loader {
        id: content
        anchors.fill: parent
        active: false
        sourceComponent: Item {
            // The shadow and the shape: 55 points high, 10 points of room below.
            Rectangle {
                anchors.fill: shape
                anchors.margins: -2
                radius: 17
                color: "#000000"
                opacity: 0.08
            }
            Rectangle {
                id: shape
                objectName: "nowPlayingBarShape"
                // From the keyboard: Return or Space opens the full-screen player, the menu key the
                // menu.
                activeFocusOnTab: root.model.hasItem
                Keys.onReturnPressed: root.model.toggleNowPlayingSheet()
                Keys.onEnterPressed: root.model.toggleNowPlayingSheet()
                Keys.onSpacePressed: root.model.toggleNowPlayingSheet()
                Keys.onMenuPressed: contextMenu.popup(shape, 0, 0)
                Accessible.role: Accessible.Button
                Accessible.name: qsTrId("playback.open %@").arg(root.model.item.name)
                Accessible.description: root.model.playbackError
                Accessible.onPressAction: root.model.toggleNowPlayingSheet()
                FocusRing { control: shape; radius: 17 }
                anchors.fill: parent
                anchors.leftMargin: 15
                anchors.rightMargin: 15
                anchors.bottomMargin: 10
                radius: 15
                color: Qt.rgba(Theme.surface.r, Theme.surface.g, Theme.surface.b, 0.94)
                border.color: Theme.separator

                MouseArea {
                    id: tapArea
                    objectName: "nowPlayingBarTap"
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onClicked: mouse => {
                        if (mouse.button === Qt.RightButton)
                            contextMenu.popup()
                        else
                            root.model.toggleNowPlayingSheet()
                    }
                    onPressAndHold: contextMenu.popup()
                }

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 6
                    anchors.rightMargin: 6
                    spacing: 8
                    ItemImage {
                        objectName: "nowPlayingBarCover"
                        Layout.leftMargin: 5
                        Layout.preferredWidth: 40
                        Layout.preferredHeight: 40
                        width: 40
                        image: root.model.item.image
                    }
                    Text {
                        objectName: "nowPlayingBarName"
                        Layout.fillWidth: true
                        // A broken-off stream is said in place of the name until play goes on.
                        text: root.model.playbackError.length > 0 ? root.model.playbackError : root.model.item.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: Theme.body
                        color: Theme.text
                    }
                    SymbolButton {
                        objectName: "nowPlayingBarPlayPause"
                        symbolName: root.model.playPauseSymbol
                        text: qsTrId(root.model.playing ? "playback.pause" : "play")
                        symbolSize: 26
                        onClicked: root.model.togglePlaying()
                    }
                    SymbolButton {
                        objectName: "nowPlayingBarSkipForward"
                        Layout.leftMargin: 10
                        Layout.rightMargin: 10
                        symbolName: root.model.skipForwardSymbol
                        text: qsTrId("%lld skip.forward").arg(root.model.skipForwardsInterval)
                        symbolSize: 26
                        onClicked: root.model.skipForward()
                    }
                }
            }

            Menu {
                id: contextMenu
                objectName: "nowPlayingBarMenu"
                Column {
                    objectName: "nowPlayingBarPreview"
                    width: 250
                    padding: 12
                    spacing: 4
                    ItemImage {
                        width: 250 - 24
                        image: root.model.item.image
                    }
                    Item { width: 1; height: 6 }
                    Text {
                        visible: root.model.captionLine.length > 0
                        text: root.model.captionLine
                        textFormat: Text.PlainText
                        font: Theme.caption
                        color: Theme.secondaryText
                    }
                    Text {
                        width: 250 - 24
                        text: root.model.item.name
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Theme.headline
                        color: Theme.text
                    }
                    Text {
                        visible: root.model.item.hasAuthor
                        width: 250 - 24
                        text: root.model.item.author
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: Theme.subheadline
                        color: Theme.secondaryText
                    }
                }
                MenuSeparator {}
                MenuItem {
                    objectName: "nowPlayingBarStop"
                    text: qsTrId("playback.stop")
                    icon.source: Theme.symbol("xmark")
                    icon.color: Theme.text
                    onTriggered: root.model.stopPlayback()
                }
            }

            // The full-screen player, over the whole window.
            Popup {
                id: sheetPopup
                objectName: "nowPlayingSheetPopup"
                parent: T.Overlay.overlay
                x: 0
                y: 0
                width: parent ? parent.width : 0
                height: parent ? parent.height : 0
                padding: 0
                modal: true
                focus: true
                closePolicy: Popup.CloseOnEscape
                readonly property bool wanted: root.model.nowPlayingSheetPresented && root.model.hasItem
                onWantedChanged: wanted ? open() : close()
                Component.onCompleted: if (wanted) open()
                onOpened: {
                    BackNavigation.layerOpened(sheetPopup)
                    DesktopInput.focusFirstControl(sheetPopup.contentItem)
                }
                onClosed: {
                    BackNavigation.layerClosed(sheetPopup)
                    if (root.model.nowPlayingSheetPresented)
                        root.model.nowPlayingSheetPresented = false
                }
                background: Rectangle { color: Theme.background }
                contentItem: Loader {
                    active: sheetPopup.visible
                    sourceComponent: NowPlayingSheet {
                        item: root.model.item
                        captionLine: root.model.captionLine
                        playing: root.model.playing
                        onDismissRequested: root.model.nowPlayingSheetPresented = false
                    }
                }
            }
        }
    }
}
