import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Hearthlark

// The screens at the widths of a phone-like window, a laptop and a full-HD desktop: grids take as
// many columns as fit a cover of a sensible size, home strips fill the width, pages keep a column
// that reads well; every cover names its item in a tooltip, and a cover-less one on its tile.
Rectangle {
    id: stage
    width: 420
    height: 760
    color: Theme.background

    Component { id: rootComponent; ContentView { anchors.fill: parent } }

    TestCase {
        id: test
        name: "Widths"
        when: windowShown

        function init() {
            stage.width = 420
        }

        function shoot(name) {
            const path = harness.screenshotPath(name)
            if (path.length === 0)
                return
            wait(300)
            grabImage(stage).save(path)
            verify(harness.fileExists(path), "screenshot " + path)
        }
        function child(item, name) {
            tryVerify(() => findChild(item, name) !== null, 10000, "no " + name)
            return findChild(item, name)
        }
        function ready(controller) {
            tryCompare(controller, "loadState", ScreenController.Ready, 15000)
        }
        // The window as a start into the library `libraryId` builds it, with these settings stored.
        function openLibrary(libraryId, settings) {
            harness.signIn(libraryId)
            for (const key in settings ?? {})
                harness.setText(key, settings[key])
            const root = createTemporaryObject(rootComponent, stage, { flow: harness.makeRootFlow("sessionImport") })
            tryCompare(root.flow, "stepName", "library", 15000)
            return child(root, libraryId === "lib-podcasts" ? "podcastLibraryView" : "audiobookLibraryView")
        }
        function showTab(view, index) {
            const tabs = child(view, "libraryTabs")
            const button = child(tabs, "tabButton" + index)
            tryVerify(() => button.width > 0 && button.mapToItem(stage, 0, 0).x >= index * button.width - 1)
            mouseClick(button)
            compare(tabs.currentIndex, index)
            const tab = tabs.tab(index)
            tryCompare(tab.stack, "busy", false)
            return tab
        }
        function waitPage(stack, depth) {
            tryCompare(stack, "depth", depth, 10000)
            tryCompare(stack, "busy", false)
            return stack.currentItem
        }

        // A grid: its columns, covers of a sensible size that span its width.
        function checkGrid(grid, columns) {
            tryVerify(() => grid.width > 0 && grid.itemAtIndex(0) !== null)
            compare(grid.columns, columns, grid.objectName + " columns")
            verify(grid.coverWidth >= 140 && grid.coverWidth <= Theme.maximumGridCoverWidth, "cover " + grid.coverWidth)
            // A full row's last cover ends at the grid's right edge (give or take the rounding).
            if (grid.count < columns)
                return
            tryVerify(() => grid.itemAtIndex(columns - 1) !== null)
            const last = grid.itemAtIndex(columns - 1).children[0]
            compare(last.width, grid.coverWidth)
            const right = last.mapToItem(grid, last.width, 0).x
            verify(grid.width - right >= 0 && grid.width - right < columns, "the last column ends at " + right + " of " + grid.width)
        }
        // A strip with as many items as fit, or more: the items it shows fill the window.
        function checkStripFills(strip, itemWidth, innerMargin) {
            tryVerify(() => strip.count >= strip.shownAmount)
            const filled = 10 + strip.shownAmount * (itemWidth + 10) + innerMargin
            verify(Math.abs(filled - stage.width) < 1, strip.objectName + " fills " + filled + " of " + stage.width)
            verify(strip.leftMargin + strip.contentWidth + strip.rightMargin >= strip.width - 1)
        }

        // Column counts of the grids by window width, and what the strips show.
        function test_audiobookLibrary_data() {
            return [{ tag: "420", width: 420, columns: 2 }, { tag: "1280", width: 1280, columns: 6 },
                    { tag: "1920", width: 1920, columns: 9 }]
        }
        function test_audiobookLibrary(data) {
            stage.width = data.width
            const view = openLibrary("lib-audiobooks", { "audiobooks.display": "grid" })
            const home = child(view, "libraryTabs").tab(0).stack.currentItem
            ready(home.model)
            const recent = child(child(home, "homeRow-audiobooks-recently-added"), "audiobooksRow")
            checkStripFills(recent, recent.coverWidth, 20)
            verify(recent.coverWidth >= 110 && recent.coverWidth <= 190, "strip cover " + recent.coverWidth)
            shoot("audiobooks-home-" + data.tag)

            const library = showTab(view, 2).stack.currentItem
            ready(library.model)
            checkGrid(child(library, "audiobookGrid"), data.columns)
            shoot("audiobooks-grid-" + data.tag)

            const series = showTab(view, 1).stack.currentItem
            ready(series.model)
            checkGrid(child(series, "seriesGrid"), data.columns)
            shoot("series-grid-" + data.tag)

            // A page: its text in a column that reads well, centred.
            const libraryTab = showTab(view, 2)
            const grid = child(libraryTab.stack.currentItem, "audiobookGrid")
            mouseClick(grid.itemAtIndex(0))
            const page = waitPage(libraryTab.stack, 2)
            const description = child(page, "audiobookDescription")
            verify(description.width <= Theme.readableWidth)
            const left = description.mapToItem(page, 0, 0).x
            verify(Math.abs(left - (page.width - left - description.width)) < 1, "description at " + left)
            shoot("audiobook-page-" + data.tag)
        }

        // A cover-less audiobook's tile names it, and resting the pointer on any cover shows the
        // item's title.
        function test_coversNameTheirItems() {
            const view = openLibrary("lib-audiobooks", { "audiobooks.display": "grid" })
            const library = showTab(view, 2).stack.currentItem
            ready(library.model)
            const grid = child(library, "audiobookGrid")
            for (const book of [{ id: "book-letters-from-the-valley", title: "Letters from the Valley", placeholder: true },
                                { id: "book-windfall", title: "Windfall", placeholder: false }]) {
                const index = library.model.audiobooks.indexOfId(book.id)
                grid.positionViewAtIndex(index, GridView.Contain)
                tryVerify(() => grid.itemAtIndex(index) !== null && grid.itemAtIndex(index).children[0].width > 100)
                const cover = grid.itemAtIndex(index).children[0]
                const title = child(cover, "itemImagePlaceholderTitle")
                tryCompare(title, "visible", book.placeholder, 5000, book.id)
                compare(title.text, book.title)
                mouseMove(cover, cover.width / 2, cover.height / 2)
                tryCompare(cover.image, "toolTipShown", true, 3000, book.id)
                mouseMove(stage, 1, 1)
                tryCompare(cover.image, "toolTipShown", false)
            }
            shoot("cover-less-audiobook")
        }

        function test_podcastLibrary_data() {
            return [{ tag: "420", width: 420, columns: 2, tableColumns: 1 },
                    { tag: "1280", width: 1280, columns: 6, tableColumns: 2 },
                    { tag: "1920", width: 1920, columns: 9, tableColumns: 3 }]
        }
        function test_podcastLibrary(data) {
            stage.width = data.width
            const view = openLibrary("lib-podcasts")
            const home = child(view, "libraryTabs").tab(0).stack.currentItem
            ready(home.controller)
            const table = child(child(home, "homeRow-newest-episodes"), "episodesTable")
            // Six episodes in two rows: the first column and the next one's edge on a narrow
            // window, more columns across a wider one, all three across the widest.
            compare(table.shownAmount, data.tableColumns)
            verify(Math.abs(10 + table.shownAmount * table.columnWidth + 20 - stage.width) < 1)
            shoot("podcasts-home-" + data.tag)

            const tab = showTab(view, 2)
            const library = tab.stack.currentItem
            ready(library.controller)
            checkGrid(library.grid, data.columns)
            shoot("podcasts-grid-" + data.tag)
            const cover = child(library.grid, "podcastCover-podcast-night-desk")
            // Once the grid is laid out.
            tryVerify(() => cover.width > 100)
            mouseClick(cover)
            const page = waitPage(tab.stack, 2)
            ready(page.controller)
            const row = child(page.list, "episode-night-desk-24")
            verify(row.width <= Theme.readableWidth + 30)
            verify(Math.abs(row.x - (page.list.width - row.x - row.width)) < 1, "row at " + row.x)
            shoot("podcast-page-" + data.tag)
        }
    }
}
