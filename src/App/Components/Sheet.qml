import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Hearthlark

// A sheet over the window: shown while `presented` is true, with a new instance of `content` each
// time it opens. Escape, the other ways back (BackNavigation) or a click beside it dismiss it
// (dismissed()).
Popup {
    id: sheet
    property bool presented: false
    property Component content
    signal dismissed()

    parent: T.Overlay.overlay
    x: 0
    y: parent ? Math.min(40, parent.height / 10) : 0
    width: parent ? parent.width : 0
    height: parent ? parent.height - y : 0
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onPresentedChanged: presented ? open() : close()
    Component.onCompleted: if (presented) open()
    onOpened: {
        BackNavigation.layerOpened(sheet)
        DesktopInput.focusFirstControl(sheet.contentItem)
    }
    onClosed: {
        BackNavigation.layerClosed(sheet)
        if (presented)
            dismissed()
    }

    background: Rectangle {
        color: Theme.background
        radius: 12
    }

    contentItem: Loader {
        objectName: "sheetContent"
        active: sheet.visible
        sourceComponent: sheet.content
    }
}
