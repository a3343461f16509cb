import QtQuick
import Hearthlark

// The root screen of an audiobook library. Reads the environment from the library root.
Item {
    id: root
    objectName: "audiobookLibraryView"
    property string libraryId
    property string libraryName
    property var libraries: []

    LibraryPlaceholder {
        anchors.fill: parent
        libraryId: root.libraryId
        libraryName: root.libraryName
        libraries: root.libraries
        symbol: "book"
    }
}
