import QtQuick
import Hearthlark

// The library step: the loading placeholder while the libraries load, then the audiobook or the
// podcast library screen of the active library, or the error placeholder with a retry.
Item {
    id: root
    objectName: "libraryView"
    property LibraryRoot model: LibraryRoot {}

    Component.onCompleted: model.load()

    Loader {
        id: content
        objectName: "libraryContent"
        anchors.fill: parent
        // Room for the mini player bar.
        anchors.bottomMargin: nowPlayingBar.height
        sourceComponent: {
            switch (root.model.stateName) {
            case "loading": return loading
            case "failed": return failed
            default: return root.model.mediaType === "podcasts" ? podcasts : audiobooks
            }
        }
    }

    Component {
        id: loading
        LoadingView {}
    }
    Component {
        id: failed
        ErrorView {
            retryable: true
            onRetry: root.model.load()
        }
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

    // The mini player bar while the player holds an item; it opens the full-screen player.
    NowPlayingBar {
        id: nowPlayingBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
