pragma Singleton
import QtQuick
import Hearthlark

// The app's look: one palette for the light and one for the dark desktop, and the sizes the
// screens share. The Basic style draws every control from these colours, so the screens look the
// same offscreen and under a real display.
//
// The window bounds every layout: a width that a phone layout takes from the screen's bounds is
// read from the window, as the attached `Window.width` of the item that needs it, never from
// `Screen`.
QtObject {
    readonly property bool dark: Appearance.dark

    readonly property color background: dark ? "#171614" : "#f7f5f2"
    readonly property color surface: dark ? "#23211f" : "#ffffff"
    readonly property color text: dark ? "#f2efe9" : "#1c1b1a"
    readonly property color secondaryText: dark ? "#a8a29a" : "#6b6660"
    readonly property color accent: dark ? "#e07a5f" : "#c8553d"
    readonly property color textOnAccent: "#ffffff"
    readonly property color error: dark ? "#ff6b61" : "#d0312d"
    readonly property color separator: dark ? "#36332f" : "#e2ddd6"
    // The secondary hierarchical style, for fills over a base colour.
    readonly property color secondaryFill: dark ? "#99a8a29a" : "#996b6660"
    // Status colours: downloaded items (purple) and the download action (green).
    readonly property color purple: dark ? "#bf5af2" : "#af52de"
    readonly property color green: dark ? "#30d158" : "#34c759"
    // A thick, nearly opaque material for marks laid over artwork.
    readonly property color material: dark ? "#e6282624" : "#f0fbfaf8"

    readonly property int cornerRadius: 7
    readonly property int padding: 16
    // The least window size: every control of the full-screen player fits.
    readonly property int minimumWindowWidth: 360
    readonly property int minimumWindowHeight: 520
    // Sideways strips and tables (home rows, cards, episode tables) size their items as parts of
    // the window's width, as on a narrow window; on a wider one they measure against this width
    // instead, so that more items show side by side rather than a few very large ones.
    readonly property int maximumStripWidth: 480

    // The width that strips and tables size their items from, given the window's width.
    function stripWidth(windowWidth) {
        return Math.min(windowWidth, maximumStripWidth)
    }

    readonly property font headline: Qt.font({ pixelSize: 17, weight: Font.DemiBold })
    readonly property font serifHeadline: Qt.font({ family: "DejaVu Serif", pixelSize: 20, weight: Font.DemiBold })
    // The bold serif titles of the audiobook library's top bars: inline and large.
    readonly property font serifTitle: Qt.font({ family: "DejaVu Serif", pixelSize: 17, weight: Font.Bold })
    readonly property font serifLargeTitle: Qt.font({ family: "DejaVu Serif", pixelSize: 28, weight: Font.Bold })
    readonly property font subheadline: Qt.font({ pixelSize: 15 })
    readonly property font body: Qt.font({ pixelSize: 15 })
    readonly property font caption: Qt.font({ pixelSize: 12 })

    // An icon of the app's symbol set by its name ("network.slash", "book", ...).
    function symbol(name) {
        return SymbolImages.source(name)
    }
}
