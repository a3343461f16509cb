import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// The account button of a screen's top bar ("server.rack") with the account sheet it opens; a
// new sheet each time.
ToolButton {
    id: button
    objectName: "accountSheetButton"
    property bool accountSheetPresented: false

    Accessible.name: qsTrId("account.manage")
    contentItem: Symbol {
        symbolName: "server.rack"
        color: Theme.accent
    }
    // The symbol alone in the bar, as its neighbours are drawn; the ring shows keyboard focus.
    background: Item {
        implicitWidth: 40
        implicitHeight: 40
        FocusRing { control: button }
    }
    onClicked: accountSheetPresented = !accountSheetPresented

    Sheet {
        objectName: "accountSheetPresenter"
        presented: button.accountSheetPresented
        onDismissed: button.accountSheetPresented = false
        content: Component { AccountSheet {} }
    }
}
