import QtQuick
import Hearthlark

// The back button of full-screen detail pages, in place of the header's own: "chevron.left" in the
// toolbar style of the page. Shown only while the page is above another on its stack; a click
// pops the page. The page tells where it stands from its StackView attached properties:
//     CustomBackButton { presented: page.StackView.index > 0; stackView: page.StackView.view }
FullscreenToolbarButton {
    id: control
    property bool presented: false
    // The StackView the page is on.
    property var stackView: null

    objectName: "customBackButton"
    visible: presented
    symbolName: "chevron.left"
    text: qsTrId("back")
    onClicked: if (presented && stackView) stackView.pop()
}
