import QtQuick
import Hearthlark

// The row of one author in the authors list: AuthorRow with a larger image.
AuthorRow {
    objectName: "authorListRow"
    imageWidth: 60
}
