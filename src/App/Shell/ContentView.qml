import QtQuick
import Hearthlark

// The root view: exactly one step at a time. A step view is built fresh each time its step is
// entered, so entering the library again loads it again and entering the import runs a new one.
// The steps are loaded by file, so that a start reads only the step it shows: the library's
// screens load once the library is entered, after the first frame.
Item {
    id: root
    property RootFlow flow: RootFlow {}

    Loader {
        id: stepLoader
        objectName: "stepLoader"
        anchors.fill: parent
        // Each step takes the focus at its first control (the library's pages do so themselves).
        onLoaded: Qt.callLater(() => { if (stepLoader.item) DesktopInput.focusFirstControl(stepLoader.item) })
        source: {
            switch (root.flow.stepName) {
            case "login": return "LoginView.qml"
            case "sessionImport": return "SessionsImportView.qml"
            case "library": return "LibraryView.qml"
            default: return "OfflineView.qml"
            }
        }
    }

    Connections {
        target: stepLoader.item
        ignoreUnknownSignals: true
        // LoginView
        function onSignedIn() { root.flow.signedIn() }
        // SessionsImportView
        function onFinished(success) { root.flow.importFinished(success) }
    }
}
