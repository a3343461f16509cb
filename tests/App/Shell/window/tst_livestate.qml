import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Hearthlark

// What the screens of the window show as their items' state and the app's settings change: the
// offline list's rows, the all-episodes filter, the home tab's settings, the library filter, the
// episode page's play button.
Rectangle {
    id: stage
    width: 420
    height: 760
    color: Theme.background

    Component { id: rootComponent; ContentView { anchors.fill: parent } }

    TestCase {
        id: test
        name: "LiveState"
        when: windowShown

        function cleanup() {
            harness.stopPlayer()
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
        // The window as a start builds it (sign-in done in an earlier run, import, library).
        function startInLibrary(libraryId) {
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
        // The page of The Night Desk, from the podcast library's library tab.
        function openNightDesk(view) {
            const tab = showTab(view, 2)
            const library = tab.stack.currentItem
            ready(library.controller)
            const cover = child(library.grid, "podcastCover-podcast-night-desk")
            tryVerify(() => cover.width > 100) // laid out
            mouseClick(cover)
            const page = waitPage(tab.stack, 2)
            ready(page.controller)
            return page
        }

        // Offline, each downloaded episode's row shows where the user stands with it, whether it
        // is on the computer yet, and whether it is the one in the player.
        function test_offlineRowsShowTheirState() {
            harness.signIn("lib-podcasts")
            harness.storeOfflineEpisodes()
            tryVerify(() => harness.playerHolds("ep-playing"))
            const root = createTemporaryObject(rootComponent, stage, { flow: harness.makeRootFlow("offline") })
            const offline = child(root, "offlineView")
            const rows = [
                { id: "ep-finished", symbol: "play.fill", completed: true, bar: false, downloaded: true, loading: false },
                { id: "ep-half", symbol: "play.fill", completed: false, bar: true, time: "08m", downloaded: true, loading: false },
                { id: "ep-loading", symbol: "play.fill", completed: false, bar: false, time: "01m", downloaded: false, loading: true },
                { id: "ep-playing", symbol: "pause.fill", completed: false, bar: false, time: "01m", downloaded: true, loading: false },
            ]
            for (const row of rows) {
                const item = child(offline, "episode-" + row.id)
                const button = child(item, "playButton")
                compare(button.symbolName, row.symbol, row.id)
                compare(child(button, "episodeCompleted").visible, row.completed, row.id)
                compare(child(button, "episodeProgressBar").visible, row.bar, row.id)
                if (!row.completed)
                    compare(child(button, "episodeTime").text, row.time, row.id)
                compare(child(item, "downloadedSymbol").visible, row.downloaded, row.id)
                compare(child(item, "downloadBusy").visible, row.loading, row.id)
            }
            shoot("offline-episodes")
        }

        // "All episodes" in the podcast's filter: an episode marked finished leaves the unfinished
        // ones at once, and comes back when it is reset.
        function test_allEpisodesFollowFinishedMarks() {
            harness.signIn("lib-podcasts")
            const view = startInLibrary("lib-podcasts")
            const page = openNightDesk(view)
            const stack = child(view, "libraryTabs").tab(2).stack
            mouseClick(child(page, "allEpisodesLink"))
            const all = waitPage(stack, 3)
            compare(all.objectName, "allEpisodesView")
            tryCompare(all.list, "count", 20)
            const episode = all.list.model.at(0)
            ItemActions.setFinished(episode, true)
            tryCompare(all.list, "count", 19)
            compare(all.list.model.indexOfId(episode.id), -1)
            shoot("all-episodes-marked")
            ItemActions.setFinished(episode, false)
            tryCompare(all.list, "count", 20)
            compare(all.list.model.indexOfId(episode.id), 0)
        }

        // The home tab follows its two settings at once, whatever it showed: rows that a setting
        // brings show, and a setting that leaves no row shows the empty state.
        function test_homeFollowsItsSettings_data() {
            return [
                { tag: "authors row brought into an empty tab", rows: ["newest-authors"], key: "showAuthorsRow",
                  shownOff: 0, shownOn: 1 },
                { tag: "the only row hidden", rows: ["discover"], key: "disableDiscoverRow", shownOff: 1, shownOn: 0 },
            ]
        }
        function test_homeFollowsItsSettings(data) {
            harness.signIn("lib-audiobooks")
            harness.keepHomeRows(data.rows)
            const view = startInLibrary("lib-audiobooks")
            const home = child(view, "libraryTabs").tab(0).stack.currentItem
            const states = [ScreenController.Empty, ScreenController.Ready]
            tryCompare(home.model, "loadState", states[data.shownOff], 15000)
            for (const on of [true, false, true]) {
                harness.setFlag(data.key, on)
                const shown = on ? data.shownOn : data.shownOff
                tryCompare(home.model, "loadState", states[shown])
                compare(home.rows.count, shown)
                compare(child(home, "statusEmpty").visible, shown === 0)
                verify(home.rows.visible === (shown > 0))
            }
            shoot("home-setting-" + data.key)
        }

        // A library filter that leaves no audiobook says so.
        function test_libraryFilterLeavingNoBooks() {
            harness.signIn("lib-audiobooks")
            harness.setText("audiobooks.filter", "filter.finished")
            const view = startInLibrary("lib-audiobooks")
            const library = showTab(view, 2).stack.currentItem
            ready(library.model)
            tryCompare(library.model.audiobooks, "count", 2)
            verify(!child(library, "libraryFilterEmpty").visible)
            // The progress goes (the cache deleted): no audiobook is finished now.
            harness.forgetProgress()
            tryCompare(library.model.audiobooks, "count", 0)
            verify(child(library, "libraryFilterEmpty").visible)
            compare(child(library, "libraryFilterEmpty").text, qsTrId("filter.books.empty"))
            shoot("library-filter-empty")
        }

        // The episode page's play button keeps its label inside its rounded ground, and the part
        // heard fills it inside the rounded corners.
        function test_episodePagePlayButton() {
            harness.signIn("lib-podcasts")
            const view = startInLibrary("lib-podcasts")
            const podcast = openNightDesk(view)
            const stack = child(view, "libraryTabs").tab(2).stack
            const row = child(podcast.list, "episode-night-desk-23")
            mouseClick(row, row.width / 2, 20)
            const page = waitPage(stack, 3)
            compare(page.objectName, "episodeView")
            const button = child(page, "episodePlayButton")
            tryVerify(() => button.percentage > 0 && button.percentage < 1)
            const ground = button.background
            const label = button.contentItem
            const left = label.mapToItem(ground, 0, 0).x
            const right = ground.width - (left + label.width)
            verify(left >= 16, "label " + left + " from the ground's left edge")
            verify(right >= 16, "label " + right + " from the ground's right edge")
            verify(label.implicitWidth <= label.width, "label cut: " + label.implicitWidth + " in " + label.width)

            // The top-left corner of the ground, where the fill starts, shows what lies behind the
            // button, as the point just left of the button on the same line does.
            wait(200)
            const image = grabImage(stage)
            const corner = ground.mapToItem(stage, 0.5, 0.5)
            const outside = ground.mapToItem(stage, -2.5, 0.5)
            const a = image.pixel(Math.floor(corner.x), Math.floor(corner.y))
            const b = image.pixel(Math.floor(outside.x), Math.floor(outside.y))
            verify(Math.abs(a.r - b.r) < 0.08 && Math.abs(a.g - b.g) < 0.08 && Math.abs(a.b - b.b) < 0.08,
                   "corner " + a + " beside " + b)
            shoot("episode-page-play-button")
        }
    }
}
