import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// A button row of a grouped list: its text, with a symbol before it when given; a destructive
// one is drawn in the error colour.
ItemDelegate {
    id: control
    property string symbol: ""
    property bool destructive: false

    Layout.fillWidth: true
    // Tab stops at it (a list's delegates do not take the focus by themselves).
    focusPolicy: Qt.StrongFocus
    leftPadding: Theme.padding
    rightPadding: Theme.padding
    topPadding: 12
    bottomPadding: 12
    font: Theme.body

    contentItem: RowLayout {
        spacing: 10
        Symbol {
            visible: control.symbol.length > 0
            symbolName: control.symbol
            color: control.destructive ? Theme.error : Theme.accent
        }
        Text {
            Layout.fillWidth: true
            text: control.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: control.font
            color: control.destructive ? Theme.error : Theme.accent
        }
    }
    background: Rectangle {
        color: control.down ? Theme.separator : "transparent"
        FocusRing { control: control; inset: 1 }
    }
}
