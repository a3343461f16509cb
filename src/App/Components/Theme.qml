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
    // Sideways strips and tables (home rows, cards, episode tables) size their items so that a
    // number of them fills the window's width: `amount` of them on a window up to this wide, and
    // proportionally more on a wider one, so that the items keep about the size they have at this
    // width and the strip still fills the window, rather than a few very large ones.
    readonly property int maximumStripWidth: 560
    // Grids of covers take as many columns as fit covers up to this wide (two at the least).
    readonly property int maximumGridCoverWidth: 220
    // Pages of text keep their text, descriptions and lists in a column no wider than this,
    // centred in a wider window.
    readonly property int readableWidth: 760

    // How many items of a strip fill a window `windowWidth` wide, for a strip that shows `amount`
    // (1.5 for one and a half) on a narrow one. A fractional amount stays a multiple of a half.
    function stripAmount(windowWidth, amount) {
        if (!(windowWidth > maximumStripWidth))
            return amount
        const step = Number.isInteger(amount) ? 1 : 0.5
        return Math.max(amount, Math.round(amount * windowWidth / maximumStripWidth / step) * step)
    }
    // The number of columns of a grid `width` wide whose covers are `gap` apart.
    function gridColumns(width, gap) {
        return Math.max(2, Math.ceil((width + gap) / (maximumGridCoverWidth + gap)))
    }
    // The width of a cover in a grid `width` wide, `gap` between its columns.
    function gridCoverWidth(width, gap) {
        const columns = gridColumns(width, gap)
        return Math.max(10, Math.floor(width / columns) - gap * (columns - 1) / columns)
    }
    // Where a column of the readable width starts in something `width` wide: centred, and never
    // closer to the edge than `margin`.
    function readableInset(width, margin) {
        return Math.max(margin, (width - readableWidth) / 2)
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
