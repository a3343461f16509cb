import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Hearthlark

// The top bar of a page: the back button while the page is not the first of its stack, the title,
// and the page's own tools at the trailing end (the header's children).
ToolBar {
    id: header
    objectName: "pageHeader"
    // The page this bar heads (an item of a PageStack).
    property Item page
    property string title
    property font titleFont: Theme.headline
    default property alias tools: trailing.data

    readonly property bool canGoBack: page !== null && page.StackView.index > 0

    background: Rectangle {
        implicitHeight: 48
        color: Theme.background
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: header.canGoBack ? 4 : Theme.padding
        anchors.rightMargin: 4
        spacing: 4
        SymbolButton {
            objectName: "backButton"
            visible: header.canGoBack
            symbolName: "chevron.left"
            color: Theme.accent
            text: qsTrId("navigation.back")
            onClicked: header.page.StackView.view.pop()
        }
        Text {
            objectName: "pageTitle"
            Accessible.role: Accessible.Heading
            Accessible.name: text
            Layout.fillWidth: true
            text: header.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: header.titleFont
            color: Theme.text
        }
        RowLayout {
            id: trailing
            spacing: 0
        }
    }
}
