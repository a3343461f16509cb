import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Hearthlark

Rectangle {
    id: stage
    width: 420
    height: 760
    color: Theme.background
    palette.window: Theme.background
    palette.windowText: Theme.text
    palette.base: Theme.surface
    palette.text: Theme.text
    palette.button: Theme.surface
    palette.buttonText: Theme.text
    palette.highlight: Theme.accent
    palette.highlightedText: Theme.textOnAccent
    palette.mid: Theme.separator

    Component {
        id: podcastLibrary
        PodcastLibraryView { anchors.fill: parent; libraryId: "lib-podcasts"; libraryName: "Podcasts" }
    }
    Component {
        id: audiobookLibrary
        AudiobookLibraryView { anchors.fill: parent; libraryId: "lib-audiobooks"; libraryName: "Audiobooks" }
    }

    TestCase {
        name: "SearchScreen"
        when: windowShown

        function init() { harness.answer("libraries/lib-podcasts/search", "") }

        function shoot(name) {
            const path = harness.screenshotPath(name)
            if (path.length === 0)
                return
            wait(300)
            grabImage(stage).save(path)
        }
        function child(item, name) {
            tryVerify(() => findChild(item, name) !== null, 5000, name)
            return findChild(item, name)
        }
        function searchTab(view) {
            const tabs = child(view, "libraryTabs")
            const button = child(tabs, "tabButton3")
            tryVerify(() => button.width > 0 && button.mapToItem(stage, 0, 0).x >= 3 * button.width - 1)
            mouseClick(button)
            const tab = tabs.tab(3)
            tryCompare(tab.stack, "busy", false)
            return tab
        }
        function type(search, text) {
            search.field.text = text
        }
        // The answer is in and shown: the load has ended and the hits are on screen. A section's
        // list counts its rows when it is laid out, which follows the results becoming visible.
        function waitForHits(search) {
            tryCompare(search.controller, "loadState", ScreenController.Ready, 10000)
            tryCompare(search.controller, "loading", false, 10000)
            tryVerify(() => child(search, "searchResults").visible, 10000)
        }
        function sectionCount(search, name) {
            const section = child(search, "section-" + name)
            return section.visible ? section.list.count : 0
        }

        // Before a search: the invitation. Hits in their sections; a podcast hit opens its page.
        function test_podcastLibrary() {
            const view = createTemporaryObject(podcastLibrary, stage)
            const tab = searchTab(view)
            const search = tab.stack.currentItem
            compare(search.objectName, "searchView")
            verify(child(search, "searchInvitation").visible)
            shoot("01-search-invitation")
            type(search, "radio")
            waitForHits(search)
            tryCompare(child(search, "section-podcasts").list, "count", 1, 10000)
            compare(sectionCount(search, "podcasts"), 1)
            compare(sectionCount(search, "audiobooks"), 0)
            verify(!child(search, "section-audiobooks").visible)
            shoot("02-search-podcasts")

            // The context menu of a hit: the podcast's filter as stored.
            const hit = child(search, "hit-podcast-kitchen-radio")
            mouseClick(hit, 40, 20, Qt.RightButton)
            const menu = child(search, "podcastContextMenu")
            tryCompare(menu, "opened", true)
            compare(child(menu.contentItem, "previewAuthor").text, "The Kitchen Crew")
            shoot("03-search-podcast-menu")
            menu.close()
            tryCompare(menu, "visible", false)

            mouseClick(hit, 40, 20)
            tryCompare(tab.stack, "depth", 2, 10000)
            compare(tab.stack.currentItem.objectName, "podcastView")
        }

        // An answer that arrives after a newer one is dropped; a failed search shows its failure
        // in place of the hits of the one before.
        function test_lateAnswerAndFailure() {
            const view = createTemporaryObject(podcastLibrary, stage)
            const search = searchTab(view).stack.currentItem
            // The slow answer holds every podcast.
            harness.answer("libraries/lib-podcasts/search", "800")
            type(search, "r")
            harness.answer("libraries/lib-podcasts/search", "")
            type(search, "kitchen")
            tryCompare(search.controller, "loading", false, 10000)
            wait(1000)
            tryCompare(child(search, "section-podcasts").list, "count", 1, 10000)
            compare(sectionCount(search, "podcasts"), 1)
            compare(child(search, "section-podcasts").list.model.at(0).id, "podcast-kitchen-radio")

            harness.answer("libraries/lib-podcasts/search", "fail")
            type(search, "night")
            tryCompare(search.controller, "loadState", ScreenController.Failed, 10000)
            verify(!child(search, "searchResults").visible)
            verify(child(search, "statusError").visible)
            shoot("04-search-failed")
        }

        // The audiobook library: books, series and authors, each opening its page.
        function test_audiobookLibrary() {
            const view = createTemporaryObject(audiobookLibrary, stage)
            const tab = searchTab(view)
            const search = tab.stack.currentItem
            type(search, "a")
            waitForHits(search)
            tryVerify(() => sectionCount(search, "audiobooks") > 0, 10000, "audiobook hits")
            tryVerify(() => sectionCount(search, "series") > 0, 10000, "series hits")
            tryVerify(() => sectionCount(search, "authors") > 0, 10000, "author hits")
            // The hits' covers come through the cover pipeline.
            const first = child(search, "section-audiobooks").list.itemAtIndex(0)
            const cover = child(first, "audiobookRowCover").children[0]
            tryVerify(() => cover.loaded, 10000, "cover of " + first.itemId)
            shoot("05-search-audiobooks")
            search.flickable.contentY = Math.max(0, search.flickable.contentHeight - search.flickable.height)
            shoot("05b-search-series-authors")
            search.flickable.contentY = 0

            // An audiobook hit has the audiobook's context menu.
            const book = child(search, "section-audiobooks").list.itemAtIndex(0)
            mouseClick(book, book.width - 40, 30, Qt.RightButton)
            const bookMenu = child(search, "audiobookContextMenu")
            tryCompare(bookMenu, "opened", true)
            compare(bookMenu.audiobook.id, book.itemId)
            bookMenu.close()
            tryCompare(bookMenu, "visible", false)

            // Each kind of hit opens its page on the tab's stack.
            for (const name of ["audiobooks", "series", "authors"]) {
                const list = child(search, "section-" + name).list
                const hit = list.itemAtIndex(0)
                hit.forceActiveFocus()
                keyClick(Qt.Key_Return)
                tryCompare(tab.stack, "depth", 2, 10000)
                tryCompare(tab.stack, "busy", false)
                compare(tab.stack.currentItem.itemId, hit.itemId)
                tab.stack.pop()
                tryCompare(tab.stack, "depth", 1)
                tryCompare(tab.stack, "busy", false)
            }

            type(search, "zzzz")
            tryCompare(search.controller, "loadState", ScreenController.Empty, 10000)
            shoot("06-search-nothing")
        }
    }
}
