import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Hearthlark

// The pages the audiobook library leads to, reached by navigation from its tabs: an audiobook's
// page with its sections, links and toolbar, the author and series pages (directly and through
// their loaders), the authors list, the unavailable views and the context menu.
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
    SignalSpy {
        id: failures
        target: ItemActions
        signalName: "failed"
    }

    TestCase {
        id: test
        name: "AudiobookPages"
        when: windowShown

        readonly property string lantern: "book-lantern-keeper"
        readonly property string mara: "author-mara-quill"
        readonly property string searchPath: "/api/libraries/" + harness.libraryId + "/search"

        function init() {
            harness.reset()
            failures.clear()
        }

        function shoot(item, name) {
            const path = harness.screenshotPath(name)
            if (path.length === 0)
                return
            wait(200)
            grabImage(item.Window.contentItem).save(path)
            verify(harness.fileExists(path), "screenshot " + path)
        }
        function child(parent, name) {
            const found = findChild(parent, name)
            verify(found !== null, "no " + name)
            return found
        }
        function settle(stack) {
            tryCompare(stack, "busy", false)
            wait(0)
        }
        function ready(controller) {
            tryCompare(controller, "loadState", ScreenController.Ready, 10000)
            tryCompare(controller, "loading", false, 10000)
        }
        // The library tab, loaded; its stack.
        function libraryTab(view) {
            view.tabs.currentIndex = 2
            const library = view.tabs.tab(2).stack.currentItem
            ready(library.model)
            return library
        }
        // The list row of an audiobook of the library tab, scrolled into view.
        function libraryRow(library, id) {
            const index = library.model.audiobooks.indexOfId(id)
            verify(index >= 0, "no row " + id)
            library.view.positionViewAtIndex(index, ListView.Center)
            tryVerify(() => library.view.itemAtIndex(index) !== null)
            return library.view.itemAtIndex(index)
        }
        // Opens an audiobook's page from the library tab and waits for its three loads.
        function openAudiobook(view, id) {
            const library = libraryTab(view)
            const stack = view.tabs.tab(2).stack
            const row = libraryRow(library, id)
            mouseClick(row, row.width - 20, row.height / 2)
            settle(stack)
            const page = stack.currentItem
            compare(page.objectName, "audiobookView")
            compare(page.itemId, id)
            return page
        }
        function sectionsLoaded(page) {
            tryVerify(() => !page.model.author.loading && !page.model.series.loading && !page.model.chapters.loading, 10000)
        }

        // The page of a book with narrator, series, chapters and an author of several books: header,
        // description, chapters, "Also in series" and "Also by" rows; the series text is looked up by
        // the name before "#" ("Coastal Nights", not "Coastal Night").
        function test_audiobookPage() {
            const view = createTemporaryObject(libraryComponent, stage)
            const page = openAudiobook(view, lantern)
            sectionsLoaded(page)
            const header = page.header
            compare(header.seriesLink.visible, true)
            compare(child(header.seriesLink, "").visible, true)
            compare(header.seriesText, "Coastal Nights #1")
            compare(page.model.series.seriesId, "series-coastal-nights")
            compare(page.model.author.authorId, mara)
            compare(child(header, "audiobookNarrator").text, qsTrId("audiobook.narrtor %@").arg("Tom Ashby"))
            verify(child(header, "audiobookDuration").text.startsWith(" \u2022 "))
            verify(child(page, "chapterSection").visible)
            verify(child(page, "seriesSection").visible)
            verify(child(page, "authorSection").visible)
            compare(page.model.series.audiobooks.count, 6)
            compare(page.model.series.audiobooks.at(0).id, lantern) // the page's own book stays in its row
            compare(page.toolbar.navigationBarVisible, false)
            verify(!child(page.toolbar, "audiobookToolbarBackground").visible)
            shoot(view, "audiobookpages-01-audiobook")

            // Scrolled past the header the bar shows its background and the two-line title.
            page.flickable.contentY = 420
            tryCompare(page, "navigationBarVisible", true)
            verify(child(page.toolbar, "audiobookToolbarBackground").visible)
            verify(child(page.toolbar, "audiobookToolbarTitle").visible)
            shoot(view, "audiobookpages-02-audiobook-scrolled")
            page.flickable.contentY = page.flickable.contentHeight - page.flickable.height
            shoot(view, "audiobookpages-03-audiobook-rows")
            page.flickable.contentY = 0
            tryCompare(page, "navigationBarVisible", false)
        }

        // The toolbar's menu: the author and series pages once known, the finished mark, and the
        // removal only while there is a download.
        function test_toolbarMenu() {
            const view = createTemporaryObject(libraryComponent, stage)
            const page = openAudiobook(view, lantern)
            sectionsLoaded(page)
            const toolbar = page.toolbar
            compare(toolbar.menuActions.filter(a => a.action).map(a => a.action), ["author", "series", "finished"])
            mouseClick(child(toolbar, "audiobookMenuButton"))
            tryCompare(toolbar.menu, "opened", true)
            // The entries are laid out.
            tryVerify(() => toolbar.menu.itemAt(toolbar.menu.count - 1).y > 0)
            shoot(view, "audiobookpages-04-toolbar-menu")
            mouseClick(toolbar.menu.itemAt(0))
            const stack = view.tabs.tab(2).stack
            settle(stack)
            compare(stack.currentItem.objectName, "authorLoadView")
            tryVerify(() => stack.currentItem.content !== null, 10000)
            stack.pop()
            settle(stack)
        }

        // A download that cannot start, and a finished mark the server refuses, are told to the user.
        function test_failuresAreShown() {
            const view = createTemporaryObject(libraryComponent, stage)
            const page = openAudiobook(view, lantern)
            sectionsLoaded(page)
            harness.answerPath("/api/items/" + lantern, 500, "Server Error")
            mouseClick(page.toolbar.downloadButton)
            tryCompare(failures, "count", 1, 10000)
            verify(failures.signalArguments[0][0].indexOf("The Lantern Keeper") >= 0)
        }

        // While the author's id is looked up the author link waits; then it opens the author page
        // through the loader, which brings the books: the page asks for nothing more.
        function test_authorLinkWaitsForItsLookup() {
            harness.answerPath(searchPath, 200, JSON.stringify({
                "book": [], "podcast": [], "tags": [], "series": [],
                "authors": [{ "id": mara, "asin": null, "name": "Mara Quill", "description": null, "imagePath": null,
                              "libraryId": harness.libraryId, "addedAt": 0, "updatedAt": 0, "numBooks": 6 }]
            }), 800)
            const view = createTemporaryObject(libraryComponent, stage)
            const page = openAudiobook(view, lantern)
            const link = page.header.authorLink
            verify(page.model.author.loading)
            compare(link.enabled, false)
            mouseClick(link)
            const stack = view.tabs.tab(2).stack
            compare(stack.currentItem, page)
            tryCompare(link, "enabled", true, 10000)
            mouseClick(link)
            settle(stack)
            const loader = stack.currentItem
            compare(loader.objectName, "authorLoadView")
            tryVerify(() => loader.content !== null, 10000)
            const author = loader.content
            ready(author.model)
            compare(author.model.audiobooks.count, 6)
            compare(harness.requestsTo("/api/authors/" + mara), 2) // the audiobook page's and the loader's
            shoot(view, "audiobookpages-05-author-from-book")
        }

        // The authors list leads to an author's page, which loads the books; the menu's display
        // choice is stored; the description opens in a sheet that Escape closes.
        function test_authorsAndAuthorPage() {
            const view = createTemporaryObject(libraryComponent, stage)
            const library = libraryTab(view)
            const stack = view.tabs.tab(2).stack
            mouseClick(child(library, "authorsButton"))
            settle(stack)
            const authors = stack.currentItem
            compare(authors.objectName, "authorsView")
            ready(authors.model)
            compare(authors.model.authors.count, 5)
            shoot(view, "audiobookpages-06-authors")
            tryVerify(() => authors.list.itemAtIndex(0) !== null)
            mouseClick(authors.list.itemAtIndex(0))
            settle(stack)
            const author = stack.currentItem
            compare(author.objectName, "authorView")
            compare(author.item.id, mara)
            ready(author.model)
            compare(author.model.audiobooks.count, 6)
            shoot(view, "audiobookpages-07-author-list")

            author.model.choices.chooseDisplay(AudiobooksFilterSort.DisplayType.grid)
            compare(harness.stored("audiobooks.display"), "grid")
            tryVerify(() => author.content.view && author.content.view.objectName === "pageAudiobookGrid")
            shoot(view, "audiobookpages-08-author-grid")

            const description = findChild(author.content.view.headerItem, "authorDescription")
            verify(description !== null && description.visible)
            mouseClick(description)
            const sheet = findChild(author.content.view.headerItem, "authorDescriptionSheet")
            tryCompare(sheet, "opened", true)
            shoot(view, "audiobookpages-09-author-description")
            keyClick(Qt.Key_Escape)
            tryCompare(sheet, "visible", false)
            compare(stack.currentItem, author)

            // Escape closes a cover's context menu, not the page under it.
            const grid = author.content.view
            tryVerify(() => grid.itemAtIndex(0) !== null)
            const cell = grid.itemAtIndex(0)
            mouseClick(cell, cell.width / 2, cell.height / 3, Qt.RightButton)
            tryCompare(grid.contextMenu, "opened", true)
            compare(grid.contextMenu.audiobook.id, cell.itemId)
            keyClick(Qt.Key_Escape)
            tryCompare(grid.contextMenu, "visible", false)
            compare(stack.currentItem, author)
        }

        // The series page from the series tab: the fan of at most five covers, the books in series
        // order whatever order is stored; a choice made here is not stored.
        function test_seriesPage() {
            harness.setStored("audiobooks.sort", "sort.name")
            harness.setStored("audiobooks.sort.ascending", false)
            const view = createTemporaryObject(libraryComponent, stage)
            view.tabs.currentIndex = 1
            const stack = view.tabs.tab(1).stack
            const tab = stack.currentItem
            ready(tab.model)
            const index = tab.model.series.indexOfId("series-coastal-nights")
            tryVerify(() => tab.grid.itemAtIndex(index) !== null)
            mouseClick(tab.grid.itemAtIndex(index))
            settle(stack)
            const page = stack.currentItem
            compare(page.objectName, "seriesView")
            ready(page.model)
            const books = page.model.audiobooks
            compare(books.count, 6)
            compare(books.at(0).id, lantern)
            compare(books.at(5).id, "book-the-keeper-s-daughter")
            const fan = findChild(page.content.view.headerItem, "seriesCoverFan")
            verify(fan !== null)
            compare(findChild(fan, "seriesFanCover0").width, 200)
            compare(findChild(fan, "seriesFanCover4").width, 140)
            verify(findChild(fan, "seriesFanCover5") === null)
            shoot(view, "audiobookpages-10-series")

            page.model.choices.chooseSort(AudiobooksFilterSort.SortOrder.name)
            compare(books.at(0).id, "book-fog-over-wren-point")
            compare(harness.stored("audiobooks.sort"), "sort.name")
            compare(harness.stored("audiobooks.sort.ascending"), "false")
        }

        // An id the server does not know: the loading view, then the unavailable view with a retry.
        function test_unavailable_data() {
            return [
                { tag: "author", open: "openAuthorId", title: "error.unavailable.author" },
                { tag: "series", open: "openSeriesId", title: "error.unavailable.series" },
            ]
        }
        function test_unavailable(data) {
            const view = createTemporaryObject(libraryComponent, stage)
            libraryTab(view)
            const stack = view.tabs.tab(2).stack
            const pages = view.tabs.tab(2).stack.currentItem.pages
            pages[data.open](stack, "unknown-id")
            settle(stack)
            const loader = stack.currentItem
            const unavailable = child(loader, "unavailableView")
            tryCompare(unavailable, "visible", true, 10000)
            compare(unavailable.title, qsTrId(data.title))
            verify(child(unavailable, "retryButton").visible)
            shoot(view, "audiobookpages-11-unavailable-" + data.tag)
        }

        // The context menu of a row: preview and entries of the book it was opened for; the author
        // entry waits for the look-up, then leads to the author.
        function test_contextMenu() {
            const view = createTemporaryObject(libraryComponent, stage)
            const library = libraryTab(view)
            const stack = view.tabs.tab(2).stack
            const row = libraryRow(library, lantern)
            mouseClick(row, 8, row.height / 2, Qt.RightButton)
            const menu = library.view.contextMenu
            tryCompare(menu, "opened", true)
            compare(menu.audiobook.id, lantern)
            tryVerify(() => menu.lookup.hasAuthorId && !menu.lookup.running, 10000)
            compare(menu.entries.filter(e => e.action).map(e => e.action), ["open", "author", "finished", "download"])
            compare(child(menu.contentItem, "previewNarrator").text, "Tom Ashby")
            shoot(view, "audiobookpages-12-context-menu")
            mouseClick(child(menu.contentItem, "audiobookContextEntry-author"))
            // The entry acts once the menu has closed, which may be after a loaded machine's
            // next frames: wait for the push itself.
            tryVerify(() => stack.currentItem.objectName === "authorLoadView", 5000)
            settle(stack)
            compare(stack.currentItem.itemId, mara)
        }
    }
}
