import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Hearthlark

// The full-screen player: grabber, cover (smaller while paused), title block, controls and the
// bottom row; the chapter list opens over it. A tap on the grabber or a downward drag of more
// than 150 points dismisses it.
Item {
    id: root
    objectName: "nowPlayingSheet"
    property var item
    property string captionLine
    // The bar's copy of the playing flag.
    property bool playing: false
    property bool showChaptersSheet: false

    signal dismissRequested()

    // More than 150 points downwards, measured from where the drag started.
    function dismissesAfterDrag(startY, endY) {
        return endY - startY > 150
    }

    DragHandler {
        id: dismissDrag
        objectName: "sheetDismissDrag"
        target: null
        xAxis.enabled: false
        dragThreshold: 1
        onActiveChanged: {
            if (!active && root.dismissesAfterDrag(centroid.pressPosition.y, centroid.pressPosition.y + translation.y))
                root.dismissRequested()
        }
    }

    // A window too short for everything scrolls the player, so that no control drops out of it.
    Flickable {
        id: scroller
        objectName: "sheetScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight)
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: column
            x: 30
            width: scroller.width - 60
            height: scroller.contentHeight
            spacing: 8

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 30
                AbstractButton {
                    id: grabber
                    objectName: "sheetGrabber"
                    anchors.top: parent.top
                    anchors.horizontalCenter: parent.horizontalCenter
                    // The bar and the room around it take the click.
                    width: 70
                    height: 27
                    text: qsTrId("playback.close")
                    focusPolicy: Qt.StrongFocus
                    contentItem: Item {}
                    background: Item {
                        Rectangle {
                            anchors.centerIn: parent
                            width: 50
                            height: 7
                            radius: 3.5
                            color: Theme.secondaryText
                        }
                        FocusRing { control: grabber; inset: 4 }
                    }
                    onClicked: root.dismissRequested()
                }
            }

            ItemImage {
                id: cover
                objectName: "sheetCover"
                Layout.alignment: Qt.AlignHCenter
                // As large as the window leaves beside the other rows, never larger than 42 % of
                // its height, never smaller than 120.
                readonly property real others: 30 + titleBlock.implicitHeight + controls.implicitHeight
                                               + bottomButtons.Layout.preferredHeight + bottomButtons.Layout.topMargin
                                               + bottomButtons.Layout.bottomMargin + 5 * column.spacing
                readonly property real side: Math.floor(Math.max(120, Math.min(root.width - 60, root.height * 0.42,
                                                                               root.height - others)))
                Layout.preferredWidth: side
                Layout.preferredHeight: side
                width: side
                image: root.item ? root.item.image : undefined
                scale: root.playing ? 1.0 : 0.8
                Behavior on scale { SpringAnimation { spring: 6; damping: 0.5; epsilon: 0.005 } }
            }

            Item { Layout.fillWidth: true; Layout.fillHeight: true }

            NowPlayingTitle {
                id: titleBlock
                Layout.fillWidth: true
                item: root.item
                captionLine: root.captionLine
            }

            NowPlayingControls {
                id: controls
                Layout.fillWidth: true
                playing: root.playing
            }

            // The bottom row: speed, sleep timer, chapters. The desktop has no audio-route picker.
            RowLayout {
                id: bottomButtons
                objectName: "sheetBottomButtons"
                Layout.fillWidth: true
                Layout.preferredHeight: 45
                Layout.leftMargin: 15
                Layout.rightMargin: 15
                Layout.topMargin: 20
                Layout.bottomMargin: 45
                PlaybackSpeedSelector {}
                Item { Layout.fillWidth: true }
                SleepTimerButton {}
                Item { Layout.fillWidth: true }
                SymbolButton {
                    objectName: "chaptersButton"
                    symbolName: "list.dash"
                    text: qsTrId("chapters.title")
                    symbolSize: 22
                    color: Theme.secondaryText
                    onClicked: root.showChaptersSheet = !root.showChaptersSheet
                }
            }
        }
    }

    Popup {
        id: chapterPopup
        objectName: "chapterSheetPopup"
        parent: T.Overlay.overlay
        x: 0
        width: parent ? parent.width : 0
        height: parent ? Math.round(parent.height * 0.6) : 0
        y: parent ? parent.height - height : 0
        padding: 0
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        readonly property bool wanted: root.showChaptersSheet
        onWantedChanged: wanted ? open() : close()
        onOpened: BackNavigation.layerOpened(chapterPopup)
        onClosed: {
            BackNavigation.layerClosed(chapterPopup)
            if (root.showChaptersSheet)
                root.showChaptersSheet = false
        }
        background: Rectangle { color: Theme.surface; radius: 10 }
        contentItem: Loader {
            // The list takes the keyboard as the sheet opens.
            focus: true
            active: chapterPopup.visible
            sourceComponent: ChapterSheet {}
        }
    }
}
