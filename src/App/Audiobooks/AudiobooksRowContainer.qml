import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Hearthlark

// A titled row of audiobook covers (home rows, and the rows of an audiobook's page): the title as it
// stands, in the serif design, over the strip of covers (AudiobooksRow). When `navigatable`, the
// title (with a chevron) opens the grid of all the row's audiobooks (gridRequested).
Column {
    id: container
    objectName: "audiobooksRowContainer"
    property string title
    // The row's audiobooks: an item list model.
    property var audiobooks
    property int amount: 3
    property bool navigatable: false
    // The pages the covers' context menu leads to (none: no menu).
    property QtObject pages: null
    property var stack: null
    readonly property alias strip: strip

    signal audiobookOpened(var audiobook)
    signal contextMenuRequested(var audiobook, point position)
    signal gridRequested()

    spacing: 8

    RowTitle {
        objectName: "rowTitle"
        visible: !container.navigatable
        width: parent.width
        title: container.title
        fontDesign: Theme.serifHeadline.family
        elide: Text.ElideRight
    }
    AbstractButton {
        id: titleLink
        objectName: "rowTitleLink"
        visible: container.navigatable
        width: Math.min(parent.width, implicitWidth)
        focusPolicy: Qt.TabFocus
        Accessible.name: container.title
        contentItem: Row {
            spacing: -10
            RowTitle {
                id: linkTitle
                title: container.title
                fontDesign: Theme.serifHeadline.family
                width: Math.min(implicitWidth, container.width - 30)
                elide: Text.ElideRight
            }
            Symbol {
                // Beside the title's text, which sits below the title's top padding.
                anchors.verticalCenter: linkTitle.verticalCenter
                anchors.verticalCenterOffset: linkTitle.topPadding / 2
                symbolName: "chevron.right.circle.fill"
                color: Theme.secondaryText
                sourceSize.width: 15
                sourceSize.height: 15
            }
        }
        background: Item {
            FocusRing { control: titleLink; inset: 2 }
        }
        onClicked: container.gridRequested()
    }

    AudiobooksRow {
        id: strip
        width: parent.width
        Accessible.name: container.title
        amount: container.amount
        pages: container.pages
        stack: container.stack
        model: container.audiobooks
        onAudiobookOpened: audiobook => container.audiobookOpened(audiobook)
        onContextMenuRequested: (audiobook, position) => container.contextMenuRequested(audiobook, mapToItem(container, position))
    }
}
