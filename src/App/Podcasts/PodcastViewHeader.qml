import QtQuick
import QtQuick.Layouts
import Hearthlark

// The first row of the podcast page: the cover, the name, the author, the description (as plain
// text) and a line of facts (episode count, explicit mark, episodic or serial, genres), on a
// background in the cover's colour that reaches up to the window's top edge, also while the list
// is pulled down. Texts and symbols are black on a light colour and white on a dark one. Its probe
// tells the page when the header has scrolled away (300 px above the window's top).
Item {
    id: root
    objectName: "podcastHeader"
    // An ItemHandle of the podcast.
    property var podcast
    property int episodeCount: 0
    // The page's state: the colour (the neutral one until the cover has been analysed) and
    // whether the navigation bar shows.
    property color backgroundColor: Theme.surface
    property bool navigationBarVisible: false

    readonly property bool isLight: HeaderChrome.isLight(backgroundColor, 0.5)
    readonly property color foreground: isLight ? "black" : "white"
    // The room above the content, under the page's transparent toolbar.
    readonly property int topInset: 100

    implicitHeight: topInset + column.implicitHeight

    Rectangle {
        objectName: "podcastHeaderBackground"
        anchors.fill: parent
        color: root.backgroundColor
    }

    GeometryRectangle {
        objectName: "podcastHeaderProbe"
        y: root.topInset
        width: parent.width
        height: column.implicitHeight
        treshold: -300
        backgroundColor: root.backgroundColor
        // The probe's band also covers the room above the content.
        onNavigationBarVisibleChanged: root.navigationBarVisible = navigationBarVisible
    }

    ColumnLayout {
        id: column
        y: root.topInset
        // A column that reads well, centred in a wide window.
        x: Theme.readableInset(parent.width, 15)
        width: parent.width - 2 * x
        spacing: 6

        ItemImage {
            objectName: "podcastCover"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            Layout.preferredWidth: 200
            Layout.preferredHeight: 200
            image: root.podcast ? root.podcast.image : undefined
        }
        Text {
            objectName: "podcastName"
            Accessible.role: Accessible.Heading
            Accessible.name: text
            Layout.fillWidth: true
            Layout.topMargin: 8
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: root.podcast ? root.podcast.name : ""
            textFormat: Text.PlainText
            font: Theme.headline
            color: root.foreground
        }
        Text {
            objectName: "podcastAuthor"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.fillWidth: true
            visible: root.podcast !== undefined && root.podcast.hasAuthor
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: visible ? root.podcast.author : ""
            textFormat: Text.PlainText
            font: Theme.subheadline
            color: root.foreground
        }
        Text {
            objectName: "podcastDescription"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.fillWidth: true
            Layout.topMargin: 8
            visible: root.podcast !== undefined && root.podcast.hasDescription
            // Descriptions come as HTML: the header shows their text, never their markup.
            text: visible ? RichText.plainText(root.podcast.description) : ""
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            maximumLineCount: 3
            elide: Text.ElideRight
            font.pixelSize: 16
            color: root.foreground
        }
        RowLayout {
            id: facts
            objectName: "podcastFacts"
            Layout.fillWidth: true
            Layout.topMargin: 5
            Layout.bottomMargin: 8
            spacing: 6
            readonly property font footnote: Qt.font({ pixelSize: 13 })

            Row {
                spacing: 3
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    symbolName: "number"
                    color: root.foreground
                    sourceSize.width: 13
                    sourceSize.height: 13
                }
                Text {
                    objectName: "podcastEpisodeCount"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text + " Episodes"
                    text: String(root.episodeCount)
                    textFormat: Text.PlainText
                    font: facts.footnote
                    color: root.foreground
                }
            }
            Text {
                visible: explicitMark.visible
                text: "\u2022"
                font: facts.footnote
                color: root.foreground
            }
            Symbol {
                id: explicitMark
                objectName: "podcastExplicit"
                visible: root.podcast !== undefined && root.podcast.explicit
                symbolName: "e.square.fill"
                color: root.foreground
                sourceSize.width: 14
                sourceSize.height: 14
            }
            Text {
                visible: podcastType.visible
                text: "\u2022"
                font: facts.footnote
                color: root.foreground
            }
            Text {
                id: podcastType
                objectName: "podcastType"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                visible: text.length > 0
                text: !root.podcast || root.podcast.podcastType === "" ? ""
                      : qsTrId(root.podcast.podcastType === "serial" ? "podcast.serial" : "podcast.episodic")
                textFormat: Text.PlainText
                font: facts.footnote
                color: root.foreground
            }
            Text {
                visible: genres.visible
                text: "\u2022"
                font: facts.footnote
                color: root.foreground
            }
            Text {
                id: genres
                objectName: "podcastGenres"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Layout.fillWidth: true
                Layout.preferredWidth: implicitWidth
                visible: root.podcast !== undefined && root.podcast.genres.length > 0
                text: visible ? root.podcast.genres.join(", ") : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: facts.footnote
                color: root.foreground
            }
            Item { Layout.fillWidth: true }
        }
    }
}
