import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Hearthlark

// The window as the app builds it (the root view with its tabs and stacks, and the message toast
// over them) used as a person would, by mouse and keyboard: search hits, an emptied search, the
// refresh keys, the library menu and switching, Escape over the full-screen player, and what a
// failure says.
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

    // As Main.qml lays it out.
    Component {
        id: windowComponent
        Item {
            anchors.fill: parent
            property alias root: rootView
            property alias toast: toast
            ContentView {
                id: rootView
                anchors.fill: parent
                flow: harness.makeRootFlow("sessionImport")
            }
            Toast {
                id: toast
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 96
            }
        }
    }

    TestCase {
        id: test
        name: "InUse"
        when: windowShown

        function shoot(name) {
            const path = harness.screenshotPath("inuse-" + name)
            if (path.length === 0)
                return
            wait(300) // let covers, indicators and fonts settle
            grabImage(stage).save(path)
            verify(harness.fileExists(path), "screenshot " + path)
        }
        function child(parent, name) {
            tryVerify(() => findChild(parent, name) !== null, 10000, "no " + name)
            return findChild(parent, name)
        }

        function init() {
            harness.serverDown(false)
            harness.refuseToken(false)
            harness.addEmptyLibrary(false)
            harness.signIn("lib-audiobooks")
        }
        function cleanup() {
            harness.serverDown(false)
            harness.stopPlayer()
        }

        // The window, signed in, once the active library's home tab shows its rows.
        function openWindow() {
            const window = createTemporaryObject(windowComponent, stage)
            tryCompare(window.root.flow, "stepName", "library", 10000)
            const tabs = child(window.root, "libraryTabs")
            tryVerify(() => tabs.count === 4 && tabs.tab(0).stack.currentItem !== null)
            const home = tabs.tab(0).stack.currentItem
            tryCompare(home.controller || home.model, "loadState", ScreenController.Ready, 10000)
            return window
        }
        function tabsOf(window) {
            return child(window.root, "libraryTabs")
        }
        function showTab(window, index) {
            const tabs = tabsOf(window)
            mouseClick(child(tabs, "tabButton" + index))
            tryCompare(tabs, "currentIndex", index)
            const tab = tabs.tab(index)
            tryCompare(tab.stack, "busy", false)
            return tab
        }
        // Searches on the search tab; returns the search view once the hits are on screen.
        function search(window, text) {
            const search = showTab(window, 3).stack.currentItem
            search.field.forceActiveFocus()
            search.field.text = text
            tryCompare(search.controller, "loadState", ScreenController.Ready, 10000)
            tryCompare(search.controller, "loading", false, 10000)
            tryVerify(() => child(search, "searchResults").visible, 10000)
            return search
        }
        // The first hit of a section, once it is laid out.
        function firstHit(search, section) {
            const list = child(search, "section-" + section).list
            tryVerify(() => list.count > 0 && list.itemAtIndex(0) !== null, 10000, section + " hits")
            return list.itemAtIndex(0)
        }
        // Opens the first hit of a section by mouse; returns the page it opened.
        function openFirstHit(search, section) {
            const stack = search.StackView.view
            mouseClick(firstHit(search, section), 60, 20)
            tryCompare(stack, "depth", 2, 10000)
            tryCompare(stack, "busy", false)
            return stack.currentItem
        }
        function toastText(window) {
            tryCompare(window.toast, "shown", true, 10000)
            return window.toast.message
        }

        // The hits of an audiobook library's search open their pages in that library: a series
        // shows its books, an audiobook the rows of its series and of its author.
        function test_searchHitsOpenPagesOfTheLibrary_data() {
            return [
                { tag: "series", query: "coastal", section: "series", shows: ["pageStatus"] },
                { tag: "audiobook", query: "harbour", section: "audiobooks", shows: ["seriesSection", "authorSection"] },
            ]
        }
        function test_searchHitsOpenPagesOfTheLibrary(data) {
            const window = openWindow()
            const page = openFirstHit(search(window, data.query), data.section)
            if (data.section === "series") {
                tryCompare(page.model, "loadState", ScreenController.Ready, 10000)
                verify(page.model.libraryId === "lib-audiobooks")
            } else {
                for (const name of data.shows)
                    tryVerify(() => child(page, name).visible, 10000, name)
            }
            shoot("search-hit-" + data.tag)
        }

        // An emptied or blank search field asks nothing of the server (which refuses an empty
        // query) and invites a search again, also with the hits of the search before gone.
        function test_emptiedSearchInvitesAgain_data() {
            return [{ tag: "emptied", text: "" }, { tag: "blank", text: "   " }]
        }
        function test_emptiedSearchInvitesAgain(data) {
            const window = openWindow()
            const view = search(window, "harbour")
            view.field.text = data.text
            tryVerify(() => child(view, "searchInvitation").visible)
            wait(300) // an answer to a search would be in by now
            verify(!child(view, "statusError").visible, "no failure is shown")
            verify(!child(view, "searchResults").visible, "the old hits are gone")
            shoot("search-" + data.tag)
        }

        // F5 and Ctrl+R load again whatever shows inside the library: each tab's first page and
        // a page opened over it.
        function test_refreshKeysReloadTheScreenShown_data() {
            return [
                { tag: "home", library: "lib-audiobooks", tab: 0, path: "libraries/lib-audiobooks/personalized" },
                { tag: "series", library: "lib-audiobooks", tab: 1, path: "libraries/lib-audiobooks/series" },
                { tag: "library", library: "lib-audiobooks", tab: 2, path: "libraries/lib-audiobooks/items" },
                { tag: "search", library: "lib-audiobooks", tab: 3, path: "libraries/lib-audiobooks/search", query: "harbour" },
                { tag: "podcast home", library: "lib-podcasts", tab: 0, path: "libraries/lib-podcasts/personalized" },
                { tag: "podcast opened by id", library: "lib-podcasts", tab: 0, path: "items/podcast-kitchen-radio",
                  podcast: "podcast-kitchen-radio" },
            ]
        }
        function test_refreshKeysReloadTheScreenShown(data) {
            harness.signIn(data.library)
            const window = openWindow()
            if (data.query)
                search(window, data.query)
            const tab = showTab(window, data.tab)
            if (data.podcast) {
                tab.stack.currentItem.pages.openPodcastId(tab.stack, data.podcast)
                tryCompare(tab.stack, "busy", false)
                tryVerify(() => tab.stack.currentItem.content !== null, 10000, "the podcast page")
            }
            // The screen's own loads have ended.
            const page = tab.stack.currentItem
            const screen = page.content ? page.content.controller : (page.controller || page.model)
            tryCompare(screen, "loading", false, 10000)
            const before = harness.requestsTo(data.path)
            verify(before > 0, "the screen loaded from " + data.path)
            keyClick(Qt.Key_F5)
            tryVerify(() => harness.requestsTo(data.path) === before + 1, 5000, "F5 loads " + data.path)
            keyClick(Qt.Key_R, Qt.ControlModifier)
            tryVerify(() => harness.requestsTo(data.path) === before + 2, 5000, "Ctrl+R loads " + data.path)
        }

        // The library menu opens on the active library, checked; the button names it.
        function test_libraryMenuMarksTheActiveLibrary() {
            harness.signIn("lib-podcasts")
            const window = openWindow()
            const selector = child(window.root, "librarySelector")
            compare(child(selector, "activeLibraryName").text, "Podcasts")
            mouseClick(selector)
            tryCompare(selector.menu, "opened", true)
            const entries = selector.menu.contentItem
            compare(entries.currentIndex, 1)
            verify(child(entries, "library-lib-podcasts").checked)
            verify(!child(entries, "library-lib-audiobooks").checked)
            shoot("library-menu-podcasts")
            // Another library: the button and the menu follow.
            mouseClick(child(entries, "library-lib-audiobooks"))
            tryVerify(() => findChild(window.root, "audiobookLibraryView") !== null, 10000)
            const books = child(window.root, "librarySelector")
            tryCompare(child(books, "activeLibraryName"), "text", "Audiobooks")
            mouseClick(books)
            tryCompare(books.menu, "opened", true)
            const bookEntries = books.menu.contentItem
            compare(bookEntries.currentIndex, 0)
            verify(child(bookEntries, "library-lib-audiobooks").checked)
            verify(!child(bookEntries, "library-lib-podcasts").checked)
            keyClick(Qt.Key_Escape)
            tryCompare(books.menu, "visible", false)
        }

        // A start builds the tab it shows; each other tab is built, with its first page, when it
        // is first shown, and stays built.
        function test_tabsAreBuiltWhenFirstShown() {
            const window = openWindow()
            const tabs = tabsOf(window)
            for (let i = 1; i < tabs.count; ++i) {
                compare(tabs.tab(i).stack, null, "tab " + i + " is not built before it is shown")
                compare(tabs.tab(i).nowPlayingBar, null)
            }
            const series = showTab(window, 1)
            verify(series.nowPlayingBar !== null)
            compare(series.stack.depth, 1)
            tryCompare(series.stack.currentItem.model, "loadState", ScreenController.Ready, 10000)
            showTab(window, 0)
            verify(tabs.tab(1).stack === series.stack, "a tab shown once stays built")
            compare(tabs.tab(2).stack, null)
        }

        // A switch to another library of the same kind takes every tab back to its first page,
        // which shows the new library.
        function test_librarySwitchStartsEveryTabOver() {
            harness.addEmptyLibrary(true)
            const window = openWindow()
            const tabs = tabsOf(window)
            // A book open on the library tab, a series on the search tab.
            const library = showTab(window, 2)
            const all = library.stack.currentItem
            tryCompare(all.model, "loadState", ScreenController.Ready, 10000)
            all.pages.openAudiobook(library.stack, all.model.audiobooks.at(0))
            tryCompare(library.stack, "depth", 2, 10000)
            openFirstHit(search(window, "coastal"), "series")
            // The series tab shown too, so that every tab has its stack.
            showTab(window, 1)

            showTab(window, 0)
            const selector = child(window.root, "librarySelector")
            mouseClick(selector)
            tryCompare(selector.menu, "opened", true)
            mouseClick(child(selector.menu.contentItem, "library-lib-shelf"))
            tryCompare(child(window.root, "activeLibraryName"), "text", "Empty Shelf")
            for (let i = 0; i < tabs.count; ++i)
                compare(tabs.tab(i).stack.depth, 1, "tab " + i + " is back at its first page")
            showTab(window, 2)
            tryCompare(library.stack.currentItem.model, "loadState", ScreenController.Empty, 10000)
            shoot("library-switched-to-an-empty-one")
        }

        // Escape closes the topmost layer only: a menu open over the full-screen player closes,
        // the player stays; the next Escape closes the player.
        function test_escapeClosesTheTopmostLayer_data() {
            return [{ tag: "sleep timer", button: "sleepTimerButton", how: Qt.LeftButton },
                    { tag: "speed", button: "playbackSpeedSelector", how: Qt.RightButton }]
        }
        function test_escapeClosesTheTopmostLayer(data) {
            const window = openWindow()
            harness.startBook()
            const tab = tabsOf(window).tab(0)
            tryCompare(tab.nowPlayingBar.model, "hasItem", true, 10000)
            tryCompare(tab.nowPlayingBar, "height", 65) // it has come up
            // A click on the bar, beside its buttons.
            mouseClick(child(tab.nowPlayingBar, "nowPlayingBarName"))
            const player = child(tab.nowPlayingBar, "nowPlayingSheetPopup")
            tryCompare(player, "opened", true)
            const button = child(player.contentItem, data.button)
            mouseClick(button, button.width / 2, button.height / 2, data.how)
            tryCompare(button.menu, "opened", true)
            shoot("escape-" + data.tag.replace(" ", "-") + "-menu")
            keyClick(Qt.Key_Escape)
            tryVerify(() => !player.opened || !button.menu.visible)
            verify(player.opened, "the player stays open")
            tryCompare(button.menu, "visible", false)
            keyClick(Qt.Key_Escape)
            tryCompare(player, "opened", false)
        }

        // A failed action or refresh says so in the toast, naming what failed and why; what is
        // shown stays.
        function test_failuresAreSaid_data() {
            return [
                { tag: "listen with the server down", action: "listen", text: () =>
                    qsTrId("toast.play.failed").arg("\u201cThe Harbour Bell\u201d").arg(qsTrId("failure.server")) },
                { tag: "refresh with the server down", action: "refresh", text: () =>
                    qsTrId("toast.refresh.failed").arg(qsTrId("failure.server")) },
                { tag: "token refused at the start", action: "start", text: () => qsTrId("failure.signin") },
            ]
        }
        function test_failuresAreSaid(data) {
            let window = null
            if (data.action === "start") {
                harness.refuseToken(true)
                window = createTemporaryObject(windowComponent, stage)
                tryCompare(window.root.flow, "stepName", "offline", 10000)
            } else if (data.action === "listen") {
                window = openWindow()
                const page = openFirstHit(search(window, "harbour"), "audiobooks")
                harness.serverDown(true)
                mouseClick(child(page.header, "playButton"))
            } else {
                window = openWindow()
                harness.serverDown(true)
                keyClick(Qt.Key_F5)
                const home = tabsOf(window).tab(0).stack.currentItem
                tryCompare(home.model, "loading", false, 10000)
                compare(home.model.loadState, ScreenController.Ready, "the rows stay")
            }
            compare(toastText(window), data.text())
            shoot("failure-" + data.tag.split(" ").join("-"))
        }
    }
}
