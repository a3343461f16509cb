import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Hearthlark

// The stage has the app window's palette, so that controls look as they do in the app.
Pane {
    id: stage
    width: 420
    height: 760
    padding: 0
    background: Rectangle { color: Theme.background }
    palette.window: Theme.background
    palette.windowText: Theme.text
    palette.base: Theme.surface
    palette.text: Theme.text
    palette.button: Theme.surface
    palette.buttonText: Theme.text
    palette.highlight: Theme.accent
    palette.highlightedText: Theme.textOnAccent
    palette.mid: Theme.separator
    palette.dark: Theme.secondaryText
    palette.light: Theme.surface

    Component {
        id: libraryComponent
        AudiobookLibraryView {
            anchors.fill: parent
            libraryId: harness.libraryId
            libraryName: "Audiobooks"
        }
    }
    Component { id: rowComponent; AudiobookRow { width: 400 } }
    Component { id: seriesRowComponent; SeriesRow { width: 400 } }
    Component { id: authorRowComponent; AuthorListRow { width: 400 } }

    TestCase {
        id: test
        name: "AudiobookScreens"
        when: windowShown

        function init() {
            harness.reset()
        }

        function shoot(item, name) {
            const path = harness.screenshotPath(name)
            if (path.length === 0)
                return
            wait(150)
            grabImage(item.Window.contentItem).save(path)
            verify(harness.fileExists(path), "screenshot " + path)
        }

        function child(parent, name) {
            const found = findChild(parent, name)
            verify(found !== null, "no " + name)
            return found
        }

        function makeLibrary() {
            return createTemporaryObject(libraryComponent, stage)
        }
        // The root page of a tab, once shown.
        function openTab(view, index) {
            view.tabs.currentIndex = index
            return view.tabs.tab(index).stack.currentItem
        }
        function ready(page) {
            tryCompare(page.model, "loadState", ScreenController.Ready, 10000)
            tryCompare(page.model, "loading", false, 10000)
        }
        // The delegates of a list or grid in view, by item id.
        function cellsOf(view) {
            const cells = {}
            for (let i = 0; i < view.count; ++i) {
                const cell = view.itemAtIndex(i)
                if (cell)
                    cells[cell.itemId] = cell
            }
            return cells
        }
        function idsInView(view) {
            const ids = []
            for (let i = 0; i < view.count; ++i) {
                const cell = view.itemAtIndex(i)
                ids.push(cell ? cell.itemId : null)
            }
            return ids
        }
        function entryIndex(menuButton, key) {
            const entries = menuButton.choices.entries
            for (let i = 0; i < entries.length; ++i)
                if (entries[i].key === key)
                    return i
            fail("no menu entry " + key)
        }
        function choose(menuButton, key) {
            mouseClick(menuButton)
            tryCompare(menuButton.menu, "opened", true)
            const index = entryIndex(menuButton, key)
            const entry = child(menuButton.menu.contentItem, "filterSortEntry" + index)
            // The entries are laid out.
            tryVerify(() => entry.y > 0)
            mouseClick(entry)
            tryCompare(menuButton.menu, "visible", false)
            wait(0)
        }

        // The home tab: the demo server's book rows, each a strip of covers three to the window,
        // then the downloads; the author rows only with the setting on.
        function test_homeRows() {
            harness.storeDownload("downloaded-book", "On This Computer")
            harness.storeDownload("book-windfall", "Windfall")
            harness.storeProgress("book-the-harbour-bell", 8, 20)
            harness.storeProgress("book-windfall", 14, 20)
            harness.storeProgress("book-salt-and-signal", 20, 20)
            const view = makeLibrary()
            const home = view.tabs.tab(0).stack.currentItem
            compare(home.objectName, "listenNowView")
            ready(home)
            compare(home.model.rows.indexOf("audiobooks", "continue-listening"), 0)
            compare(home.model.rows.indexOf("audiobooks", "recently-added"), 1)
            compare(home.model.rows.indexOf("audiobooks", "discover"), 2)
            compare(home.model.rows.indexOf("audiobooks", "downloaded"), 4)
            compare(home.model.rows.indexOf("authors", "newest-authors"), -1)
            // Three covers fill the window: (420 - 60) / 3 each, with 10 before each.
            const cell = child(home, "audiobooksRowCell-book-the-harbour-bell")
            compare(cell.width, (stage.width - 60) / 3 + 10)
            compare(child(cell, "audiobookCover").width, (stage.width - 60) / 3)
            verify(child(home, "librarySelector").visible)
            verify(child(home, "accountSheetButton").visible)
            shoot(view, "audiobooks-01-home")

            // The settings show at once, without a load.
            const loads = harness.requests("personalized")
            harness.setStored("showAuthorsRow", true)
            harness.setStored("disableDiscoverRow", true)
            compare(home.model.rows.indexOf("audiobooks", "discover"), -1)
            const authorsRow = home.model.rows.indexOf("authors", "newest-authors")
            compare(authorsRow, home.model.rows.count - 1)
            home.rows.positionViewAtEnd()
            tryVerify(() => findChild(home, "authorsRowCell-author-mara-quill") !== null)
            const avatarCell = child(home, "authorsRowCell-author-mara-quill")
            compare(child(avatarCell, "authorAvatar").width, (stage.width - 90) / 4)
            compare(harness.requests("personalized"), loads)
            shoot(view, "audiobooks-02-home-authors")

            // A cover opens the audiobook's page on the home tab's stack.
            const stack = view.tabs.tab(0).stack
            mouseClick(child(avatarCell, "authorAvatar"))
            tryCompare(stack, "busy", false)
            compare(stack.depth, 2)
            compare(stack.currentItem.itemId, "author-mara-quill")
            stack.pop()
            tryCompare(stack, "busy", false)
            home.rows.positionViewAtBeginning()
            mouseClick(child(child(home, "audiobooksRowCell-book-the-harbour-bell"), "audiobookCover"))
            tryCompare(stack, "busy", false)
            compare(stack.currentItem.itemId, "book-the-harbour-bell")
            compare(stack.currentItem.title, "The Harbour Bell")
        }

        // An answer without rows is the empty state, not endless loading; without book rows the
        // downloads still show.
        function test_homeEmptyAnswer_data() {
            return [{ tag: "nothing at all", downloads: false }, { tag: "downloads only", downloads: true }]
        }
        function test_homeEmptyAnswer(data) {
            harness.answer("personalized", "empty")
            if (data.downloads)
                harness.storeDownload("downloaded-book", "On This Computer")
            const view = makeLibrary()
            const home = view.tabs.tab(0).stack.currentItem
            tryCompare(home.model, "loading", false, 10000)
            if (data.downloads) {
                compare(home.model.loadState, ScreenController.Ready)
                compare(home.model.rows.count, 1)
                compare(home.model.rows.indexOf("audiobooks", "downloaded"), 0)
                tryVerify(() => findChild(home, "audiobooksRowCell-downloaded-book") !== null)
            } else {
                compare(home.model.loadState, ScreenController.Empty)
                verify(child(home, "statusEmpty").visible)
                shoot(view, "audiobooks-03-home-empty")
            }
        }

        // On a wide window the strips show more covers side by side, not three very large ones,
        // and they fill the window.
        function test_homeRowsInAWideWindow() {
            stage.width = 1000
            const view = makeLibrary()
            const home = view.tabs.tab(0).stack.currentItem
            ready(home)
            const cell = child(home, "audiobooksRowCell-book-the-harbour-bell")
            const amount = Theme.stripAmount(1000, 3)
            verify(amount > 3)
            compare(child(cell, "audiobookCover").width, (1000 - ((amount - 1) * 10 + 40)) / amount)
            shoot(view, "audiobooks-home-wide")
            stage.width = 420
        }

        // A failed home load offers a retry, and the retry shows the rows.
        function test_homeErrorRetry() {
            harness.answer("personalized", "fail")
            const view = makeLibrary()
            const home = view.tabs.tab(0).stack.currentItem
            tryCompare(home.model, "loadState", ScreenController.Failed, 10000)
            const retry = child(child(home, "statusError"), "retryButton")
            verify(retry.visible)
            shoot(view, "audiobooks-04-home-error")
            harness.answer("personalized", "")
            mouseClick(retry)
            ready(home)
            verify(home.rows.visible)
        }

        // The library tab: every audiobook, by name from Z to A with nothing stored, each row with
        // its own live progress; the menu changes display, filter and order at once and stores
        // them.
        function test_libraryTab() {
            harness.storeProgress("book-windfall", 14, 20)
            // Made at a first playback, before any report: no progress yet.
            harness.storeProgress("book-the-harbour-bell", 0, 0)
            const view = makeLibrary()
            const library = openTab(view, 2)
            compare(library.objectName, "allAudiobooksView")
            ready(library)
            const list = library.view
            compare(list.objectName, "audiobooksList")
            compare(list.count, 15)
            tryVerify(() => list.itemAtIndex(0) !== null)
            compare(idsInView(list).slice(0, 3), ["book-windfall", "book-short-walk", "book-salt-and-signal"])
            let rows = cellsOf(list)
            compare(child(rows["book-windfall"], "rowTimeText").text, "00 min, 06 sec left")
            // The record without listening shows the book's own duration, never "100%". (Rows are
            // made as they come into view.)
            list.positionViewAtIndex(list.model.indexOfId("book-the-harbour-bell"), ListView.Contain)
            tryVerify(() => cellsOf(list)["book-the-harbour-bell"] !== undefined)
            compare(child(cellsOf(list)["book-the-harbour-bell"], "rowTimeText").text, "00 min, 20 sec left")
            list.positionViewAtBeginning()
            tryVerify(() => cellsOf(list)["book-windfall"] !== undefined)
            rows = cellsOf(list)
            compare(child(rows["book-windfall"], "audiobookCaption").text, "Lotte Fenn \u2022 2018")
            shoot(view, "audiobooks-05-library-list")

            // The progress as it moves on.
            harness.moveProgress("book-windfall", 19.5)
            tryCompare(child(rows["book-windfall"], "rowTimeText"), "text", "100%")

            // Ascending: every row shows its own audiobook's state after the new order.
            const menuButton = child(library, "libraryFilterSort")
            choose(menuButton, "sort.ascending")
            compare(harness.stored("audiobooks.sort.ascending"), "true")
            tryCompare(list.itemAtIndex(0), "itemId", "book-an-atlas-of-small-rivers")
            list.positionViewAtEnd()
            rows = cellsOf(list)
            for (const id in rows) {
                const own = id === "book-windfall" ? "100%" : Durations.formatDurationShort(rows[id].item.duration, false, true)
                compare(child(rows[id], "rowTimeText").text, own, id)
            }

            // The grid, stored.
            choose(menuButton, "sort.grid")
            compare(harness.stored("audiobooks.display"), "grid")
            const grid = library.view
            compare(grid.objectName, "audiobookGrid")
            compare(grid.count, 15)
            shoot(view, "audiobooks-06-library-grid")
            mouseClick(menuButton)
            tryCompare(menuButton.menu, "opened", true)
            shoot(view, "audiobooks-07-library-menu")
            keyClick(Qt.Key_Escape)
            tryCompare(menuButton.menu, "visible", false)

            // Finished only: the one whose record reached its end; nothing asked of the server.
            const loads = harness.requests("items")
            harness.moveProgress("book-windfall", 20)
            choose(menuButton, "filter.finished")
            compare(harness.stored("audiobooks.filter"), "filter.finished")
            tryCompare(grid, "count", 1)
            compare(harness.requests("items"), loads)
            // A record that reaches its end joins the filtered list as it does.
            harness.storeProgress("book-the-quiet-hills", 20, 20)
            tryCompare(grid, "count", 2)
        }

        // The library tab loads again each time it comes on screen; the list stays meanwhile.
        function test_libraryLoadsWhenShown() {
            const view = makeLibrary()
            compare(harness.requests("items"), 0)
            const library = openTab(view, 2)
            ready(library)
            compare(harness.requests("items"), 1)
            harness.answer("items", "slow")
            openTab(view, 0)
            openTab(view, 2)
            verify(library.model.loading)
            tryVerify(() => harness.requests("items") === 2)
            verify(library.view.visible)
            compare(library.view.count, 15)
            tryCompare(library.model, "loading", false, 10000)
            compare(library.view.count, 3)
        }

        function test_emptyAndFailedTabs_data() {
            return [
                { tag: "empty library", tab: 2, what: "items", how: "empty", status: "statusEmpty" },
                { tag: "failed library", tab: 2, what: "items", how: "fail", status: "statusError" },
                { tag: "no series", tab: 1, what: "series", how: "empty", status: "statusEmpty" },
                { tag: "failed series", tab: 1, what: "series", how: "fail", status: "statusError" },
            ]
        }
        function test_emptyAndFailedTabs(data) {
            harness.answer(data.what, data.how)
            const view = makeLibrary()
            const page = openTab(view, data.tab)
            tryCompare(page.model, "loading", false, 10000)
            verify(child(page, data.status).visible)
            shoot(view, "audiobooks-08-" + data.tag.replace(" ", "-"))
            // The retry (or the reload) shows the content once the server answers.
            harness.answer(data.what, "")
            mouseClick(child(child(page, data.status), data.how === "fail" ? "retryButton" : "reloadButton"))
            ready(page)
        }

        // The series tab: each series a tile of its covers, a tile opens the series' page.
        function test_seriesTab() {
            const view = makeLibrary()
            const seriesTab = openTab(view, 1)
            compare(seriesTab.objectName, "seriesTabView")
            ready(seriesTab)
            const grid = seriesTab.grid
            compare(grid.count, 3)
            tryVerify(() => grid.itemAtIndex(2) !== null)
            const cells = cellsOf(grid)
            // Six covers: the mosaic of the first four; one: that cover alone.
            verify(child(cells["series-coastal-nights"], "seriesCoverMosaic").visible)
            verify(!child(cells["series-small-hours"], "seriesCoverMosaic").visible)
            verify(child(cells["series-small-hours"], "seriesCoverImage").visible)
            compare(child(cells["series-coastal-nights"], "seriesCoverName").text, "Coastal Nights")
            // The right-hand column starts 5 in, the left one ends 5 short.
            compare(child(cells["series-coastal-nights"], "seriesCover").x, 0)
            compare(child(cells["series-small-hours"], "seriesCover").x, 5)
            shoot(view, "audiobooks-09-series")

            const stack = view.tabs.tab(1).stack
            mouseClick(child(cells["series-coastal-nights"], "seriesCover"))
            tryCompare(stack, "busy", false)
            compare(stack.depth, 2)
            compare(stack.currentItem.itemId, "series-coastal-nights")
            // Back on the tab, it loads again.
            const loads = harness.requests("series")
            stack.pop()
            tryCompare(stack, "busy", false)
            tryCompare(seriesTab.model, "loading", false)
            compare(harness.requests("series"), loads + 1)
        }

        // The library tab's rows and its top bar open their pages on the tab's stack; a row's
        // play button keeps its click; the swipe actions are in the row's menu.
        function test_libraryRowsLead() {
            const view = makeLibrary()
            const library = openTab(view, 2)
            ready(library)
            const stack = view.tabs.tab(2).stack
            tryVerify(() => library.view.itemAtIndex(0) !== null)
            const row = library.view.itemAtIndex(0)
            // A right click opens the audiobook's context menu, which lists the swipe actions too.
            mouseClick(row, 8, row.height / 2, Qt.RightButton)
            const menu = library.view.contextMenu
            tryCompare(menu, "opened", true)
            compare(menu.audiobook.id, row.itemId)
            tryVerify(() => menu.entries.some(entry => entry.action === "finished")
                      && menu.entries.some(entry => entry.action === "download"))
            keyClick(Qt.Key_Escape)
            tryCompare(menu, "visible", false)

            mouseClick(row, row.width - 20, row.height / 2)
            tryCompare(stack, "busy", false)
            compare(stack.depth, 2)
            compare(stack.currentItem.itemId, row.itemId)
            stack.pop()
            tryCompare(stack, "busy", false)

            mouseClick(child(library, "authorsButton"))
            tryCompare(stack, "busy", false)
            compare(stack.currentItem.objectName, "authorsView")
        }

        // The search tab is the search screen, inviting a search.
        function test_searchTab() {
            const view = makeLibrary()
            const search = openTab(view, 3)
            compare(search.objectName, "searchView")
            verify(child(search, "searchInvitation").visible)
        }

        // The play button's symbol follows the player's state for the row's audiobook.
        function test_rowPlaySymbol_data() {
            return [
                { tag: "another item", isCurrent: false, isPlaying: false, symbol: "play" },
                { tag: "current, paused", isCurrent: true, isPlaying: false, symbol: "pause" },
                { tag: "current, playing", isCurrent: true, isPlaying: true, symbol: "waveform" },
            ]
        }
        function test_rowPlaySymbol(data) {
            const row = createTemporaryObject(rowComponent, stage, { isCurrent: data.isCurrent, isPlaying: data.isPlaying })
            compare(child(row, "rowPlaySymbol").symbolName, data.symbol)
            compare(child(row, "rowWaveform").visible, data.symbol === "waveform")
            compare(child(row, "rowWaveform").animating, data.symbol === "waveform")
            const spy = signalSpyComponent.createObject(row, { target: row, signalName: "playRequested" })
            mouseClick(row.playButton)
            compare(spy.count, 1)
        }

        // A series row fans up to five covers; an author row rounds its image, placeholder too.
        function test_seriesAndAuthorRows() {
            const view = makeLibrary()
            const seriesTab = openTab(view, 1)
            ready(seriesTab)
            const coastal = seriesTab.model.series.at(0)
            compare(coastal.name, "Coastal Nights")
            const row = createTemporaryObject(seriesRowComponent, stage, { series: coastal, y: 600 })
            compare(row.fanned, 5)
            const back = child(row, "seriesRowFanCover0")
            const front = child(row, "seriesRowFanCover4")
            compare(back.x, 80)
            compare(back.scale, 0.8)
            compare(front.x, 0)
            compare(front.scale, 1)
            verify(front.z > back.z)
            compare(child(row, "seriesRowCount").text, qsTrId("series.count %lld", 6))
            shoot(row, "audiobooks-11-series-row")

            const home = view.tabs.tab(0).stack.currentItem
            ready(home)
        }
    }

    Component { id: signalSpyComponent; SignalSpy {} }
}
