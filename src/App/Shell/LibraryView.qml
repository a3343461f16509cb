import QtQuick
import Hearthlark

// The library step: the loading view while the libraries load, then the audiobook or the podcast
// library screen of the active library; the error view (and the empty state for a server without
// a library the app can show), each with a retry.
Item {
    id: root
    objectName: "libraryView"
    property LibraryRoot model: LibraryRoot {}

    Loader {
        id: content
        objectName: "libraryContent"
        anchors.fill: parent
        active: status.showsContent
        sourceComponent: root.model.mediaType === "podcasts" ? podcasts : audiobooks
    }

    ScreenStatus {
        id: status
        anchors.fill: parent
        controller: root.model
        // Once a library shows, the keys reload its screens.
        keysOverContent: false
        emptyText: qsTrId("libraries.empty")
        emptySymbol: "book"
    }

    // The library screens read the environment: the active library's id and the libraries.
    Component {
        id: audiobooks
        AudiobookLibraryView {
            libraryId: root.model.libraryId
            libraryName: root.model.libraryName
            libraries: root.model.libraryList
        }
    }
    Component {
        id: podcasts
        PodcastLibraryView {
            libraryId: root.model.libraryId
            libraryName: root.model.libraryName
            libraries: root.model.libraryList
        }
    }
}
