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
    onClicked: accountSheetPresented = !accountSheetPresented

    Sheet {
        objectName: "accountSheetPresenter"
        presented: button.accountSheetPresented
        onDismissed: button.accountSheetPresented = false
        content: Component { AccountSheet {} }
    }
}
