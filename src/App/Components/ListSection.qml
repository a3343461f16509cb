import QtQuick
import QtQuick.Layouts

// One section of a grouped list: an optional header, the rows on the surface colour, an optional
// footer. Header and footer are localized texts the caller passes.
ColumnLayout {
    id: root
    property string header: ""
    property string footer: ""
    // Localized headers are drawn in capitals; a name shown as it stands (a podcast's) is not.
    property bool headerCapitalized: true
    default property alias rows: box.data

    spacing: 6
    Text {
        Layout.fillWidth: true
        Layout.leftMargin: Theme.padding
        visible: root.header.length > 0
        Accessible.role: Accessible.Heading
        Accessible.name: text
        text: root.header
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: Theme.caption.pixelSize
        font.capitalization: root.headerCapitalized ? Font.AllUppercase : Font.MixedCase
        color: Theme.secondaryText
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: box.implicitHeight
        color: Theme.surface
        radius: Theme.cornerRadius
        clip: true
        ColumnLayout {
            id: box
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 0
        }
    }
    Text {
        Layout.fillWidth: true
        Layout.leftMargin: Theme.padding
        Layout.rightMargin: Theme.padding
        visible: root.footer.length > 0
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        text: root.footer
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font: Theme.caption
        color: Theme.secondaryText
    }
}
