import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Hearthlark

// Every audiobook of a titled row, as a grid, under the row's title (as it stands).
Item {
    id: page
    objectName: "audiobooksRowGridPage"
    property string title
    // The row's audiobooks: an item list model.
    property var audiobooks
    property QtObject pages
    readonly property StackView stack: StackView.view

    NowPlayingBarSafeAreaModel { id: safeArea }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        PageHeader {
            Layout.fillWidth: true
            page: page
            title: page.title
            titleFont: Theme.serifTitle
        }
        AudiobookGrid {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: Theme.padding
            Layout.rightMargin: Theme.padding
            topMargin: 8
            bottomMargin: 8 + safeArea.bottomPadding
            model: page.audiobooks
            pages: page.pages
            stack: page.stack
            onAudiobookOpened: audiobook => page.pages.openAudiobook(page.stack, audiobook)
        }
    }
}
