import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Hearthlark

// The chapters of the item that plays: a header with the item and the time left, one row per
// chapter (the current one in bold); a tap on a row moves to the chapter's start. From the
// keyboard the list opens on the current chapter, the arrow keys walk it and Return or Space
// moves to the chapter marked.
Item {
    id: root
    objectName: "chapterSheet"
    property ChapterSheetModel model: ChapterSheetModel {}

    Rectangle {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 100
        color: Theme.surface
        z: 1
        RowLayout {
            anchors.fill: parent
            anchors.margins: Theme.padding
            spacing: 12
            ItemImage {
                Layout.preferredWidth: 68
                Layout.preferredHeight: 68
                width: 68
                image: root.model.item.image
            }
            Column {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    width: parent.width
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    text: root.model.item.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: Theme.headline.pixelSize
                    font.weight: Theme.headline.weight
                    font.family: root.model.item.isAudiobook ? Theme.serifHeadline.family : Theme.headline.family
                    color: Theme.text
                }
                Text {
                    visible: root.model.item.hasAuthor
                    width: parent.width
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    text: root.model.item.author
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Theme.subheadline
                    color: Theme.text
                }
                Text {
                    objectName: "chapterTimeLeft"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    text: root.model.timeLeftText
                    font: Theme.caption
                    color: Theme.secondaryText
                }
            }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.separator }
    }

    Text {
        objectName: "chaptersEmpty"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        visible: !root.model.hasChapters
        anchors.centerIn: parent
        anchors.verticalCenterOffset: header.height / 2
        text: qsTrId("chapters.empty")
        font.pixelSize: Theme.headline.pixelSize
        font.weight: Theme.headline.weight
        font.capitalization: Font.SmallCaps
        color: Theme.text
    }

    ListView {
        id: list
        objectName: "chapterList"
        visible: root.model.hasChapters
        anchors.fill: parent
        anchors.topMargin: header.height
        clip: true
        model: root.model
        focus: true
        keyNavigationEnabled: true
        Accessible.role: Accessible.List
        Accessible.name: qsTrId("chapters.title")
        ScrollBar.vertical: ListScrollBar {}
        Component.onCompleted: {
            if (root.model.currentRow >= 0) {
                currentIndex = root.model.currentRow
                positionViewAtIndex(currentIndex, ListView.Center)
            }
        }
        delegate: ItemDelegate {
            id: chapterRow
            required property int index
            required property string title
            required property string lengthText
            required property bool current
            objectName: "chapterRow" + index
            width: ListView.view.width
            focus: ListView.isCurrentItem
            Accessible.name: title
            Accessible.description: lengthText
            onClicked: root.model.seekToChapter(index)
            background: Rectangle {
                color: chapterRow.down ? Theme.separator : "transparent"
                FocusRing {
                    shown: chapterRow.activeFocus
                    inset: 2
                }
            }
            contentItem: Column {
                spacing: 2
                Text {
                    objectName: "chapterTitle"
                    width: parent.width
                    text: title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: Theme.body.pixelSize
                    font.bold: current
                    color: Theme.text
                }
                Text {
                    text: lengthText
                    font: Theme.caption
                    color: Theme.secondaryText
                }
            }
        }
    }
}
