import QtQuick
import QtQuick.Controls.Basic
import Qt5Compat.GraphicalEffects
import Hearthlark

// The artwork of anything the server lists: a square with rounded corners that loads the cover
// lazily and shows the "book" placeholder while there is no image (loading, failed, none). A
// cover of any proportions fills the square and its overflow is cut off. Every cover comes
// through the app's cover pipeline (CoverImages), which fetches server covers with the token and
// at a width that fits the square in device pixels.
//
// A cover that stands for an item names it: resting the pointer on it shows its `title` in a
// tooltip, and the placeholder of one large enough shows the title (and `subtitle`, the author)
// below the symbol, so that cover-less items tell apart; a cover whose item is named beside it
// (`titleOnPlaceholder` false) keeps the symbol alone.
Item {
    id: root
    // An ImageValue (item.image); an invalid one shows the placeholder.
    property var image
    // The item's name and author, for the placeholder and the tooltip; empty: none.
    property string title: ""
    property string subtitle: ""
    property bool titleOnPlaceholder: true
    // Covers this wide and wider show the title on their placeholder.
    readonly property bool titled: titleOnPlaceholder && title.length > 0 && width >= 72
    readonly property url source: image ? CoverImages.source(image) : ""
    readonly property bool loaded: cover.status === Image.Ready
    readonly property alias imageStatus: cover.status

    implicitWidth: 100
    implicitHeight: width
    height: width

    Rectangle {
        id: placeholder
        objectName: "itemImagePlaceholder"
        anchors.fill: parent
        visible: !root.loaded
        radius: Theme.cornerRadius
        color: Qt.rgba(Theme.secondaryText.r, Theme.secondaryText.g, Theme.secondaryText.b, 0.18)
        Column {
            anchors.centerIn: parent
            width: parent.width - 16
            spacing: 6
            Symbol {
                anchors.horizontalCenter: parent.horizontalCenter
                symbolName: "book"
                color: Theme.text
                readonly property int side: Math.max(12, Math.min(28, root.width / (root.titled ? 5 : 3)))
                sourceSize.width: side
                sourceSize.height: side
            }
            Text {
                objectName: "itemImagePlaceholderTitle"
                visible: root.titled
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: root.width >= 140 ? 3 : 2
                elide: Text.ElideRight
                font.family: Theme.serifHeadline.family
                font.weight: Font.DemiBold
                font.pixelSize: Math.max(11, Math.min(18, root.width / 10))
                color: Theme.text
            }
            Text {
                objectName: "itemImagePlaceholderSubtitle"
                visible: root.titled && root.subtitle.length > 0 && root.width >= 110
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: Math.max(10, Math.min(14, root.width / 14))
                color: Theme.secondaryText
            }
        }
    }

    // The title's tooltip is shown.
    readonly property bool toolTipShown: ToolTip.visible

    HoverHandler {
        id: hover
        // The window's one tooltip draws the title as it stands, whatever characters it has (the
        // style's reads markup), from before it shows.
        onHoveredChanged: if (hovered && root.ToolTip.toolTip.contentItem) root.ToolTip.toolTip.contentItem.textFormat = Text.PlainText
    }
    ToolTip.visible: hover.hovered && root.title.length > 0
    ToolTip.delay: 600
    ToolTip.text: root.title

    Image {
        id: cover
        objectName: "itemImageCover"
        anchors.fill: parent
        visible: root.loaded
        source: root.source
        asynchronous: true
        cache: true
        fillMode: Image.PreserveAspectCrop
        // In logical pixels: Qt multiplies the source size by the window's device pixel ratio
        // before it asks the provider.
        sourceSize.width: Math.ceil(root.width)
        sourceSize.height: Math.ceil(root.height)
        // Rounded corners where a shader can run; the software renderer shows a square cover.
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software && visible
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: cover.width
                height: cover.height
                radius: Theme.cornerRadius
            }
        }
    }
}
