import QtQuick
import QtQuick.Layouts
import Hearthlark

// The top bar of the podcast page. While the coloured header is on screen the bar is transparent
// and holds only a back button drawn to stand out from the cover's colour (none on the first page
// of a stack); once the header has scrolled away it gets its background, the ordinary back button
// and a two-line title: the podcast's name and its episode count followed by " Episodes".
Item {
    id: root
    objectName: "podcastToolbar"
    property var podcast
    property int episodeCount: 0
    property bool navigationBarVisible: false
    property color backgroundColor: Theme.surface
    // Where the page stands on its stack (from the page's StackView attached properties).
    property bool presented: false
    property var stackView: null

    implicitHeight: 48

    Rectangle {
        objectName: "podcastToolbarBackground"
        anchors.fill: parent
        visible: root.navigationBarVisible
        color: Theme.background
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.separator
        }
    }

    CustomBackButton {
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        visible: presented && !root.navigationBarVisible
        presented: root.presented
        stackView: root.stackView
        isLight: HeaderChrome.isLight(root.backgroundColor, 0.5)
        navigationBarVisible: root.navigationBarVisible
    }

    SymbolButton {
        objectName: "backButton"
        anchors.left: parent.left
        anchors.leftMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        visible: root.presented && root.navigationBarVisible
        symbolName: "chevron.left"
        color: Theme.accent
        text: qsTrId("navigation.back")
        onClicked: if (root.stackView) root.stackView.pop()
    }

    Column {
        objectName: "podcastToolbarTitle"
        anchors.centerIn: parent
        width: parent.width - 2 * 56
        visible: root.navigationBarVisible
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.podcast ? root.podcast.name : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: Theme.headline
            color: Theme.text
        }
        Text {
            objectName: "podcastToolbarCount"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            // The same in every language.
            text: root.episodeCount + " Episodes"
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 11
            color: Theme.secondaryText
        }
    }
}
