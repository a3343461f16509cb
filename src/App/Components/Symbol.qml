import QtQuick
import QtQuick.Controls.impl

// An icon of the app's symbol set by name ("network.slash", "book", ...), drawn in one colour.
IconImage {
    property string symbolName
    source: symbolName.length > 0 ? Theme.symbol(symbolName) : ""
    color: Theme.text
    sourceSize.width: 20
    sourceSize.height: 20
}
