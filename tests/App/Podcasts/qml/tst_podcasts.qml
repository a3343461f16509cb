import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Hearthlark

Rectangle {
    id: stage
    width: 420
    height: 760
    color: Theme.background
    // The app's window palette, for the menus.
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
        id: libraryComponent
        PodcastLibraryView {
            anchors.fill: parent
            libraryId: "lib-podcasts"
            libraryName: "Podcasts"
        }
    }

    Component {
        id: playButtonComponent
        EpisodePlayButton {
            item: { "duration": 1530 }
        }
    }

    TestCase {
        id: test
        name: "PodcastScreens"
        when: windowShown

        function init() {
            stage.width = 420
            harness.forgetEpisodeSettings()
            for (const path of ["libraries/lib-podcasts/personalized", "libraries/lib-podcasts/recent-episodes",
                                "libraries/lib-podcasts/items", "items/podcast-kitchen-radio", "items/podcast-night-desk"])
                harness.answer(path, "")
        }

        function shoot(name) {
            const path = harness.screenshotPath(name)
            if (path.length === 0)
                return
            wait(300)
            grabImage(stage).save(path)
            verify(harness.fileExists(path), "screenshot " + path)
        }

        function tabsOf(view) {
            const tabs = findChild(view, "libraryTabs")
            verify(tabs !== null)
            return tabs
        }
        function showTab(view, index) {
            const button = findChild(tabsOf(view), "tabButton" + index)
            // The tab bar is laid out before its buttons are clicked.
            tryVerify(() => button.width > 0 && button.mapToItem(stage, 0, 0).x >= index * button.width - 1)
            mouseClick(button)
            compare(tabsOf(view).currentIndex, index)
            const tab = tabsOf(view).tab(index)
            tryCompare(tab.stack, "busy", false)
            return tab
        }
        function waitReady(controller) {
            tryCompare(controller, "loadState", ScreenController.Ready, 15000)
            tryCompare(controller, "loading", false, 15000)
        }
        function waitPage(stack, depth) {
            tryCompare(stack, "depth", depth, 10000)
            tryCompare(stack, "busy", false)
            return stack.currentItem
        }
        function child(item, name) {
            tryVerify(() => findChild(item, name) !== null, 5000, name)
            return findChild(item, name)
        }
        function names(list) {
            const out = []
            for (let i = 0; i < list.count; ++i)
                out.push(list.model.at(i).name)
            return out
        }
        function chooseInMenu(button, key) {
            mouseClick(button)
            tryCompare(button.popup, "opened", true)
            const entry = findChild(button.popup.contentItem, "filterSortEntry-" + key)
            verify(entry !== null, key)
            mouseClick(entry)
            tryCompare(button.popup, "visible", false)
        }
        // The podcast page of a podcast of the library tab.
        function openPodcastPage(view, podcastId) {
            const tab = showTab(view, 2)
            const library = tab.stack.currentItem
            waitReady(library.controller)
            const cover = child(library.grid, "podcastCover-" + podcastId)
            mouseClick(cover)
            const page = waitPage(tab.stack, 2)
            compare(page.objectName, "podcastView")
            waitReady(page.controller)
            return page
        }

        // The episode's play button: the player's state in its symbol, where the user stands in
        // its text and bar.
        function test_episodePlayButton_data() {
            return [
                { tag: "never played", state: {}, symbol: "play.fill", time: "25m", bar: false, completed: false },
                { tag: "started, at 0", state: { hasProgress: true, progress: 0, remainingTime: 1530 },
                  symbol: "play.fill", time: "25m", bar: false, completed: false },
                { tag: "a hundredth in: the least fill", state: { hasProgress: true, progress: 0.01, remainingTime: 1500 },
                  symbol: "play.fill", time: "25m", bar: true, fill: 5, completed: false },
                { tag: "half way", state: { hasProgress: true, progress: 0.5, remainingTime: 765 },
                  symbol: "play.fill", time: "12m", bar: true, fill: 25, completed: false },
                { tag: "finished", state: { hasProgress: true, progress: 1 }, symbol: "play.fill", bar: false, completed: true },
                { tag: "playing", state: { isCurrent: true, isPlaying: true }, symbol: "waveform", time: "25m", bar: false, completed: false },
                { tag: "paused", state: { isCurrent: true, isPlaying: false }, symbol: "pause.fill", time: "25m", bar: false, completed: false },
            ]
        }
        function test_episodePlayButton(data) {
            const button = createTemporaryObject(playButtonComponent, stage, data.state)
            compare(button.symbolName, data.symbol)
            compare(child(button, "episodePlayWaveform").visible, data.symbol === "waveform")
            compare(child(button, "episodeCompleted").visible, data.completed)
            compare(child(button, "episodeProgressBar").visible, data.bar)
            if (data.bar)
                compare(child(button, "episodeProgressFill").width, data.fill)
            if (!data.completed)
                compare(child(button, "episodeTime").text, data.time)
            verify(!child(button, "episodeTime").visible === data.completed)
        }

        // The home tab: the server's rows, episode rows first, each in its own form.
        function test_home() {
            const view = createTemporaryObject(libraryComponent, stage)
            const home = tabsOf(view).tab(0).stack.currentItem
            waitReady(home.controller)
            compare(home.controller.rows.map(row => row.rowId),
                    ["continue-listening", "newest-episodes", "listen-again", "recently-added"])
            compare(home.controller.rows.map(row => row.kind), ["featured", "episodes", "episodes", "podcasts"])
            child(home, "librarySelector")
            const featured = child(child(home, "homeRow-continue-listening"), "episodeFeaturedRow")
            compare(featured.count, 2)
            // Sizes follow the window.
            compare(featured.cardWidth, (stage.width - 50) / 1.5)
            tryVerify(() => featured.itemAtIndex(0) !== null)
            tryVerify(() => child(featured.itemAtIndex(0), "featuredCover").loaded, 10000)
            shoot("01-home")

            home.list.positionViewAtEnd()
            const podcasts = child(child(home, "homeRow-recently-added"), "podcastsRow")
            compare(podcasts.count, 3)
            compare(podcasts.coverWidth, (stage.width - 50) / 2)
            const table = child(child(home, "homeRow-newest-episodes"), "episodesTable")
            compare(table.columnWidth, stage.width - 30)
            compare(table.count, 6)
            shoot("02-home-rows")

            // A cover of a home row opens the podcast by its id, through the loader.
            tryVerify(() => podcasts.itemAtIndex(0) !== null)
            mouseClick(podcasts.itemAtIndex(0).children[0])
            const loader = waitPage(tabsOf(view).tab(0).stack, 2)
            compare(loader.objectName, "podcastLoadView")
            tryVerify(() => loader.content !== null, 10000)
            waitReady(loader.content.controller)
            compare(loader.content.podcast.id, home.controller.rows[3].items.at(0).id)
        }

        // A narrow window: the strips and tables size themselves from it.
        function test_narrowWindow() {
            stage.width = Theme.minimumWindowWidth
            const view = createTemporaryObject(libraryComponent, stage)
            const home = tabsOf(view).tab(0).stack.currentItem
            waitReady(home.controller)
            home.list.positionViewAtEnd()
            const podcasts = child(child(home, "homeRow-recently-added"), "podcastsRow")
            compare(podcasts.coverWidth, (360 - 50) / 2)
            compare(child(child(home, "homeRow-newest-episodes"), "episodesTable").columnWidth, 330)
            shoot("03-home-narrow")
        }

        // A wide window: the strips and tables size themselves from it as well.
        function test_wideWindow() {
            stage.width = 1000
            const view = createTemporaryObject(libraryComponent, stage)
            const home = tabsOf(view).tab(0).stack.currentItem
            waitReady(home.controller)
            const featured = child(child(home, "homeRow-continue-listening"), "episodeFeaturedRow")
            // More cards side by side on a wide window, filling it.
            const amount = Theme.stripAmount(1000, 1.5)
            verify(amount > 1.5)
            compare(featured.cardWidth, (1000 - 50) / amount)
            tryVerify(() => featured.itemAtIndex(0) !== null)
            tryVerify(() => child(featured.itemAtIndex(0), "featuredCover").loaded, 10000)
            shoot("15-home-wide")
            const page = openPodcastPage(view, "podcast-night-desk")
            tryVerify(() => child(child(page, "podcastHeader"), "podcastCover").loaded, 10000)
            shoot("16-podcast-page-wide")
        }

        // The latest episodes: the 20 newest unfinished ones; a failure after them keeps them, a
        // failure before them shows the error view, whose retry brings them.
        function test_latest() {
            const view = createTemporaryObject(libraryComponent, stage)
            const tab = showTab(view, 1)
            const latest = tab.stack.currentItem
            waitReady(latest.controller)
            compare(latest.list.count, 20)
            compare(latest.list.model.at(0).id, "night-desk-24")
            shoot("04-latest")

            // Every return to the tab asks again; a failed answer leaves the list.
            const asked = harness.requestsTo("libraries/lib-podcasts/recent-episodes")
            harness.answer("libraries/lib-podcasts/recent-episodes", "fail")
            showTab(view, 0)
            showTab(view, 1)
            tryCompare(latest.controller, "loading", false)
            compare(harness.requestsTo("libraries/lib-podcasts/recent-episodes"), asked + 1)
            compare(latest.controller.loadState, ScreenController.Ready)
            verify(latest.list.visible)
            compare(latest.list.count, 20)

            // A tab whose first load fails: the error view with a retry.
            view.destroy()
            const failing = createTemporaryObject(libraryComponent, stage)
            const failingLatest = showTab(failing, 1).stack.currentItem
            tryCompare(failingLatest.controller, "loadState", ScreenController.Failed, 10000)
            const error = child(failingLatest, "statusError")
            verify(error.visible)
            shoot("05-latest-failed")
            harness.answer("libraries/lib-podcasts/recent-episodes", "")
            mouseClick(child(error, "retryButton"))
            waitReady(failingLatest.controller)
            compare(failingLatest.list.count, 20)
            verify(!error.visible)
        }

        // The library: every podcast in two columns; an empty library says so.
        function test_library() {
            const view = createTemporaryObject(libraryComponent, stage)
            const library = showTab(view, 2).stack.currentItem
            waitReady(library.controller)
            compare(library.grid.count, 3)
            // The width is read as the grid is laid out, not before.
            tryVerify(() => library.grid.width > 300 && library.grid.cellWidth === library.grid.width / 2)
            // The podcast without a cover shows the placeholder, without an author only its name.
            const field = child(library.grid, "podcastCover-podcast-field-recordings")
            verify(child(field, "itemImagePlaceholder").visible)
            verify(!child(field, "podcastCoverAuthor").visible)
            tryVerify(() => child(child(library.grid, "podcastCover-podcast-night-desk"), "podcastCoverImage").loaded, 10000)
            shoot("06-library")

            harness.answer("libraries/lib-podcasts/items", "empty")
            view.destroy()
            const empty = createTemporaryObject(libraryComponent, stage)
            const emptyLibrary = showTab(empty, 2).stack.currentItem
            tryCompare(emptyLibrary.controller, "loadState", ScreenController.Empty, 10000)
            verify(child(emptyLibrary, "statusEmpty").visible)
            shoot("07-library-empty")
        }

        // The podcast page: the header in the cover's colour, the facts, the first 15 unfinished
        // episodes, the bar once the header has gone, and a filter that applies at once.
        function test_podcastPage() {
            const view = createTemporaryObject(libraryComponent, stage)
            const page = openPodcastPage(view, "podcast-night-desk")
            const header = child(page, "podcastHeader")
            compare(child(header, "podcastName").text, "The Night Desk")
            compare(child(header, "podcastAuthor").text, "Ines Marlow")
            // The description's text, not its markup.
            const description = child(header, "podcastDescription").text
            verify(description.startsWith("The day's news, read slowly"), description)
            verify(description.indexOf("<") < 0 && description.indexOf("&amp;") < 0, description)
            compare(child(header, "podcastEpisodeCount").text, "24")
            verify(child(header, "podcastExplicit").visible)
            compare(child(header, "podcastType").text, qsTrId("podcast.episodic"))
            compare(child(header, "podcastGenres").text, "News, Politics")
            // The colour comes from the cover; the texts are black or white by its brightness.
            tryVerify(() => page.backgroundColor !== Theme.surface, 10000)
            compare(child(header, "podcastName").color, HeaderChrome.isLight(page.backgroundColor, 0.5) ? "#000000" : "#ffffff")
            // Unfinished, newest first, 15 of them.
            compare(page.list.count, 15)
            compare(page.list.model.at(0).id, "night-desk-24")
            compare(child(page, "filterLabel").text, qsTrId("sort.unfinished"))
            verify(!page.navigationBarVisible)
            verify(!child(page, "podcastToolbarTitle").visible)
            tryVerify(() => child(header, "podcastCover").loaded, 10000)
            shoot("08-podcast-page")

            // Scrolling the list (its header included) is no pull; a pull past its top loads again.
            const asked = harness.requestsTo("items/podcast-night-desk")
            mouseDrag(page.list, 200, 600, 0, -300)
            tryCompare(page.list, "moving", false)
            compare(harness.requestsTo("items/podcast-night-desk"), asked)
            page.list.positionViewAtBeginning()
            mouseDrag(page.list, 200, 200, 0, 300)
            tryVerify(() => harness.requestsTo("items/podcast-night-desk") === asked + 1)
            waitReady(page.controller)

            page.list.contentY = page.list.originY + 700
            tryCompare(page, "navigationBarVisible", true)
            verify(child(page, "podcastToolbarTitle").visible)
            compare(child(page, "podcastToolbarCount").text, "24 Episodes")
            shoot("09-podcast-page-scrolled")
            page.list.positionViewAtBeginning()
            tryCompare(page, "navigationBarVisible", false)

            // The filter: the list follows at once, and the choice is stored.
            const menu = child(page, "episodeFilterSortMenu")
            chooseInMenu(menu, "sort.finished")
            compare(page.list.count, 4)
            compare(child(page, "filterLabel").text, qsTrId("sort.finished"))
            compare(harness.storedText("filter.podcast-night-desk"), "sort.finished")
            tryVerify(() => page.list.itemAtIndex(0) !== null)
            tryVerify(() => child(page.list.itemAtIndex(0), "episodeCompleted").visible)
            // In progress: the two started ones, each with its bar.
            chooseInMenu(menu, "sort.progress")
            compare(page.list.count, 2)
            tryVerify(() => page.list.itemAtIndex(1) !== null)
            tryVerify(() => child(page.list.itemAtIndex(0), "episodeProgressBar").visible)
            tryVerify(() => child(page.list.itemAtIndex(1), "episodeProgressBar").visible)
            chooseInMenu(menu, "sort.finished")
            mouseClick(menu)
            tryCompare(menu.popup, "opened", true)
            shoot("10-podcast-filter-menu")
            menu.popup.close()
            tryCompare(menu.popup, "visible", false)

            // A row opens its episode's page (once the list has laid out its new rows).
            const stack = tabsOf(view).tab(2).stack
            tryVerify(() => page.list.itemAtIndex(0) !== null && page.list.itemAtIndex(0).itemId === page.list.model.at(0).id)
            mouseClick(child(page.list.itemAtIndex(0), "episodeName"))
            const episode = waitPage(stack, 3)
            compare(episode.objectName, "episodeView")
            compare(episode.episode.id, page.list.model.at(0).id)
            shoot("10a-episode-page")
        }

        // A podcast whose episodes do not load: the header stays, the error view with its retry
        // takes the list's place, and the retry brings the list.
        function test_podcastPageFailure() {
            harness.answer("items/podcast-night-desk", "fail")
            const view = createTemporaryObject(libraryComponent, stage)
            const tab = showTab(view, 2)
            waitReady(tab.stack.currentItem.controller)
            mouseClick(child(tab.stack.currentItem.grid, "podcastCover-podcast-night-desk"))
            const page = waitPage(tab.stack, 2)
            tryCompare(page.controller, "loadState", ScreenController.Failed, 10000)
            const error = child(page, "statusError")
            verify(error.visible)
            compare(child(page, "podcastName").text, "The Night Desk")
            verify(!child(page, "podcastControlRow").visible)
            // The error view lies below the header.
            const header = child(page, "podcastHeader")
            verify(error.mapToItem(page, 0, 0).y >= header.mapToItem(page, 0, header.height).y - 1)
            tryVerify(() => child(header, "podcastCover").loaded, 10000)
            shoot("14-podcast-page-failed")
            harness.answer("items/podcast-night-desk", "")
            mouseClick(child(error, "retryButton"))
            waitReady(page.controller)
            compare(page.list.count, 15)
            verify(child(page, "podcastControlRow").visible)
        }

        // All episodes: every episode, the stored choices, the full menu and the search; what it
        // stores is what the podcast page shows when the user comes back.
        function test_allEpisodes() {
            const view = createTemporaryObject(libraryComponent, stage)
            const page = openPodcastPage(view, "podcast-night-desk")
            const stack = tabsOf(view).tab(2).stack
            mouseClick(child(page, "allEpisodesLink"))
            const all = waitPage(stack, 3)
            compare(all.objectName, "allEpisodesView")
            // The page's list before its filter: every unfinished one, not only 15.
            compare(all.list.count, 20)
            const menu = child(all, "episodeFilterSortMenu")
            chooseInMenu(menu, "sort.all")
            compare(all.list.count, 24)
            chooseInMenu(menu, "sort.name")
            chooseInMenu(menu, "sort.ascending")
            compare(all.list.model.at(0).name, "1. The Late Budget")
            const search = child(all, "episodeSearch")
            search.forceActiveFocus()
            for (const letter of "recount")
                keyClick(letter)
            compare(names(all.list), ["13. The Recount"])
            search.text = "PAPERS OF THE DAY"
            compare(all.list.count, 24)
            search.text = "midnight"
            compare(names(all.list), ["23. Midnight Edition"])
            shoot("11-all-episodes")
            search.text = "nothing like it"
            tryVerify(() => child(all, "allEpisodesEmpty").visible)

            // Back: the page reads the stored choices again and shows the first 15 by name.
            keyClick(Qt.Key_Escape) // clears the search
            compare(search.text, "")
            stack.goBack()
            waitPage(stack, 2)
            waitReady(page.controller)
            compare(page.list.count, 15)
            compare(page.list.model.at(0).name, "1. The Late Budget")
            compare(child(page, "filterLabel").text, qsTrId("sort.all"))
        }

        // A podcast read from a folder: no cover (the neutral colour stays), no author, serial, no
        // genres, no release dates.
        function test_podcastWithoutCover() {
            const view = createTemporaryObject(libraryComponent, stage)
            const page = openPodcastPage(view, "podcast-field-recordings")
            const header = child(page, "podcastHeader")
            verify(!child(header, "podcastAuthor").visible)
            compare(child(header, "podcastType").text, qsTrId("podcast.serial"))
            verify(!child(header, "podcastGenres").visible)
            verify(!child(header, "podcastExplicit").visible)
            compare(page.list.count, 4)
            tryVerify(() => page.list.itemAtIndex(0) !== null)
            compare(child(page.list.itemAtIndex(0), "episodeDate").text, "")
            wait(300)
            compare(page.backgroundColor, Theme.surface)
            shoot("12-podcast-without-cover")
        }

        // The loader: an unknown podcast is unavailable, with a retry; a loader left while it loads
        // shows the podcast when the user comes back.
        function test_loader() {
            const view = createTemporaryObject(libraryComponent, stage)
            const stack = tabsOf(view).tab(0).stack
            waitReady(stack.currentItem.controller)
            stack.openPage(Qt.createComponent("qrc:/Hearthlark/PodcastLoadView.qml"), { "itemId": "no-such-podcast" })
            const missing = waitPage(stack, 2)
            tryCompare(missing.controller, "loadState", ScreenController.Failed, 10000)
            const error = child(missing, "statusError")
            verify(error.visible)
            compare(error.title, qsTrId("error.unavailable.podcast"))
            compare(error.symbol, "waveform")
            verify(child(error, "retryButton").visible)
            verify(child(missing, "backButton").visible)
            shoot("13-podcast-unavailable")
            stack.goBack()
            waitPage(stack, 1)

            harness.answer("items/podcast-kitchen-radio", "800")
            stack.openPage(Qt.createComponent("qrc:/Hearthlark/PodcastLoadView.qml"), { "itemId": "podcast-kitchen-radio" })
            const loader = waitPage(stack, 2)
            compare(loader.controller.loadState, ScreenController.Loading)
            showTab(view, 1)
            wait(1200)
            showTab(view, 0)
            tryVerify(() => loader.content !== null, 10000)
            compare(loader.content.podcast.name, "Kitchen Radio")
        }
    }
}
