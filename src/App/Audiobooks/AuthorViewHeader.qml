import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Hearthlark

// The head of an author's page: the author's image as a circle, the name, and the description cut
// to three lines; clicking it (or Return) opens the whole text in a sheet under the author's name.
Item {
    id: root
    objectName: "authorHeader"
    // An ItemHandle of the author.
    property var author
    property bool descriptionSheetVisible: false

    implicitHeight: column.implicitHeight + 16

    ColumnLayout {
        id: column
        y: 8
        x: Theme.padding
        width: root.width - 2 * Theme.padding
        spacing: 8
        RoundImage {
            objectName: "authorImage"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 100
            Layout.preferredHeight: 100
            image: root.author ? root.author.image : undefined
        }
        Text {
            objectName: "authorName"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.author ? root.author.name : ""
            textFormat: Text.PlainText
            font.family: Theme.serifHeadline.family
            font.pixelSize: Theme.headline.pixelSize
            font.weight: Font.DemiBold
            color: Theme.text
        }
        AbstractButton {
            id: descriptionButton
            objectName: "authorDescription"
            visible: root.author ? root.author.hasDescription : false
            Layout.fillWidth: true
            Layout.maximumWidth: 640
            Layout.alignment: Qt.AlignHCenter
            topPadding: 10
            bottomPadding: 10
            leftPadding: Theme.padding
            rightPadding: Theme.padding
            focusPolicy: Qt.StrongFocus
            Accessible.name: root.author ? root.author.description : ""
            contentItem: Text {
                text: root.author ? root.author.description : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                font: Theme.subheadline
                color: Theme.text
                opacity: descriptionButton.pressed ? 0.6 : 1
            }
            background: Item {
                FocusRing { control: descriptionButton }
            }
            onClicked: root.descriptionSheetVisible = !root.descriptionSheetVisible
        }
    }

    Sheet {
        objectName: "authorDescriptionSheet"
        presented: root.descriptionSheetVisible
        onDismissed: root.descriptionSheetVisible = false
        content: Component {
            Item {
                ColumnLayout {
                    anchors.fill: parent
                    spacing: 0
                    Text {
                        Layout.fillWidth: true
                        Layout.margins: Theme.padding
                        horizontalAlignment: Text.AlignHCenter
                        text: root.author ? root.author.name : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: Theme.headline
                        color: Theme.text
                    }
                    Flickable {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        contentHeight: fullText.implicitHeight + 2 * Theme.padding
                        clip: true
                        ScrollBar.vertical: ListScrollBar {}
                        Text {
                            id: fullText
                            objectName: "authorDescriptionText"
                            x: Theme.padding
                            width: parent.width - 2 * Theme.padding
                            text: root.author ? root.author.description : ""
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: Theme.body
                            color: Theme.text
                        }
                    }
                }
            }
        }
    }
}
