import QtQuick
import Hearthlark

// The root view: exactly one step at a time. A step view is built fresh each time its step is
// entered, so entering the library again loads it again and entering the import runs a new one.
Item {
    id: root
    property RootFlow flow: RootFlow {}

    Loader {
        id: stepLoader
        objectName: "stepLoader"
        anchors.fill: parent
        sourceComponent: {
            switch (root.flow.stepName) {
            case "login": return loginStep
            case "sessionImport": return importStep
            case "library": return libraryStep
            default: return offlineStep
            }
        }
    }

    Component {
        id: loginStep
        LoginView { onSignedIn: root.flow.signedIn() }
    }
    Component {
        id: importStep
        SessionsImportView { onFinished: success => root.flow.importFinished(success) }
    }
    Component {
        id: libraryStep
        LibraryView {}
    }
    Component {
        id: offlineStep
        OfflineView {}
    }
}
