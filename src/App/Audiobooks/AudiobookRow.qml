import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The list row of one audiobook: its cover, name and author, an optional bottom text, and a play
// control whose symbol is `labelImage`. `audiobook` is a row map ("id", "name", "author",
// "image").
Item {
    id: root
    property var audiobook: ({})
    property string bottomText: ""
    property string labelImage: "play"
    // The local progress of the audiobook, when the caller has one (not drawn yet).
    property var progress: null
    signal playRequested()

    implicitHeight: layout.implicitHeight + 16
    implicitWidth: 300

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: Theme.padding
        anchors.rightMargin: Theme.padding
        spacing: 12
        ItemImage {
            Layout.preferredWidth: 52
            image: root.audiobook.image
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "audiobookName"
                Layout.fillWidth: true
                text: root.audiobook.name ?? ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Theme.serifHeadline.family
                font.pixelSize: Theme.body.pixelSize
                font.weight: Font.DemiBold
                color: Theme.text
            }
            Text {
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.audiobook.author ?? ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.subheadline
                color: Theme.secondaryText
            }
            Text {
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.bottomText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.caption
                color: Theme.secondaryText
            }
        }
        ToolButton {
            objectName: "playButton"
            Accessible.name: qsTrId("play")
            contentItem: Symbol {
                symbolName: root.labelImage
                color: Theme.accent
            }
            background: Rectangle {
                radius: Theme.cornerRadius
                color: parent.down ? Theme.separator : "transparent"
            }
            onClicked: root.playRequested()
        }
    }
}
