import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// A toolbar symbol of a full-screen detail page: the glyph on a filled circle, in the colours of
// FullscreenToolbarModifier. `busy` shows a spinner in place of the glyph (a download under way).
// With `display: AbstractButton.TextBesideIcon` the same action is drawn as a menu row: symbol and
// text in the app's colours.
AbstractButton {
    id: control
    property string symbolName
    property bool busy: false
    property alias accentColor: style.accentColor
    property alias isLight: style.isLight
    property alias navigationBarVisible: style.navigationBarVisible
    readonly property alias style: style
    readonly property bool inToolbar: display === AbstractButton.IconOnly

    display: AbstractButton.IconOnly
    implicitWidth: inToolbar ? 32 : menuText.implicitWidth + 24 + 28
    implicitHeight: inToolbar ? 32 : 36
    focusPolicy: Qt.StrongFocus
    Accessible.name: text.length > 0 ? text : symbolName
    ToolTip.visible: inToolbar && hovered && text.length > 0
    ToolTip.text: text
    ToolTip.delay: 600

    FullscreenToolbarModifier { id: style }

    background: Rectangle {
        objectName: "toolbarCircle"
        radius: control.inToolbar ? width / 2 : 6
        color: control.inToolbar ? style.circleColor : (control.down || control.hovered ? Theme.separator : "transparent")
        FocusRing {
            shown: control.visualFocus
            inset: -3
            radius: parent.radius + 3
        }
    }
    contentItem: Item {
        Symbol {
            id: glyph
            objectName: "toolbarGlyph"
            anchors.verticalCenter: parent.verticalCenter
            x: control.inToolbar ? (parent.width - width) / 2 : 12
            visible: !control.busy
            symbolName: control.symbolName
            color: control.inToolbar ? style.glyphColor : Theme.text
            sourceSize.width: control.inToolbar ? 16 : 18
            sourceSize.height: control.inToolbar ? 16 : 18
            opacity: control.pressed ? 0.6 : 1
        }
        BusyIndicator {
            anchors.centerIn: glyph
            visible: control.busy
            running: visible
            palette.dark: control.inToolbar ? style.glyphColor : Theme.text
            width: 20
            height: 20
            padding: 0
        }
        Text {
            id: menuText
            anchors.verticalCenter: parent.verticalCenter
            x: 40
            visible: !control.inToolbar
            text: control.text
            textFormat: Text.PlainText
            font: Theme.body
            color: Theme.text
        }
    }
}
