import QtQuick
import Hearthlark

// The colours of a toolbar symbol on a full-screen detail page, drawn as a glyph on a filled
// circle. While the navigation bar is hidden (the symbol floats over the header) the glyph is
// black over a light header and white over a dark one, on black at 25 %; while it shows, the
// glyph takes the page's accent colour on gray at 20 %. The colours cross-fade when the bar
// shows or hides.
Item {
    id: root
    property color accentColor: Theme.accent
    // True: the header is light; false: dark; undefined: follow the app's look.
    property var isLight: undefined
    property bool navigationBarVisible: false

    readonly property bool effectiveDark: isLight === undefined || isLight === null ? Theme.dark : !isLight
    readonly property color targetGlyphColor: navigationBarVisible ? accentColor : (effectiveDark ? "white" : "black")
    readonly property color targetCircleColor: navigationBarVisible ? Qt.rgba(0.5, 0.5, 0.5, 0.2) : Qt.rgba(0, 0, 0, 0.25)

    // The drawn colours, following the targets with an ease-in-out.
    property color glyphColor: targetGlyphColor
    property color circleColor: targetCircleColor
    Behavior on glyphColor { ColorAnimation { duration: 250; easing.type: Easing.InOutQuad } }
    Behavior on circleColor { ColorAnimation { duration: 250; easing.type: Easing.InOutQuad } }

    visible: false
    width: 0
    height: 0
}
