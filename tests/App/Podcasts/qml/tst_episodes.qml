import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Hearthlark

// The episode page, its toolbar and the episode and podcast context menus, against the demo
// library; the featured card's cut-out play button.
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
        id: libraryComponent
        PodcastLibraryView {
            anchors.fill: parent
            libraryId: "lib-podcasts"
            libraryName: "Podcasts"
        }
    }

    TestCase {
        name: "EpisodeScreens"
        when: windowShown

        function init() {
            stage.width = 420
            harness.forgetEpisodeSettings()
        }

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
        function showTab(view, index) {
            const tabs = child(view, "libraryTabs")
            const button = child(tabs, "tabButton" + index)
            tryVerify(() => button.width > 0 && button.mapToItem(stage, 0, 0).x >= index * button.width - 1)
            mouseClick(button)
            const tab = tabs.tab(index)
            tryCompare(tab.stack, "busy", false)
            return tab
        }
        function waitPage(stack, depth) {
            tryCompare(stack, "depth", depth, 10000)
            tryCompare(stack, "busy", false)
            return stack.currentItem
        }
        // The latest episodes tab, loaded.
        function latestOf(view) {
            const tab = showTab(view, 1)
            const latest = tab.stack.currentItem
            tryCompare(latest.controller, "loadState", ScreenController.Ready, 15000)
            return tab
        }
        function entryActions(menu) {
            const out = []
            for (const entry of menu.entries)
                out.push(entry.divider ? "-" : entry.action)
            return out
        }

        // The page of an episode: its header, the transparent toolbar with the custom back
        // button, which gives way to the ordinary bar once the header has scrolled away; the
        // podcast link opens the podcast through the loader.
        function test_episodePage() {
            const view = createTemporaryObject(libraryComponent, stage)
            const tab = latestOf(view)
            const latest = tab.stack.currentItem
            const row = child(latest.list, "episode-night-desk-24")
            mouseClick(row, row.width / 2, 20)
            const page = waitPage(tab.stack, 2)
            compare(page.objectName, "episodeView")
            compare(child(page, "episodeName").text, "24. Year in Review")
            verify(child(page, "episodeDateAndLength").text.indexOf(" \u2022 ") > 0)
            compare(child(page, "episodePodcastName").text, "The Night Desk")
            tryVerify(() => child(page, "episodeCover").loaded, 10000)
            // The cover's colour tints the header.
            tryVerify(() => !Qt.colorEqual(page.backgroundColor, Theme.surface), 10000)
            verify(child(page, "customBackButton").visible)
            verify(!child(page, "episodeToolbarTitle").visible)
            verify(!child(page, "episodeToolbarBackground").visible)
            shoot("20-episode-page")

            page.flickable.contentY = 330
            tryCompare(page, "navigationBarVisible", true)
            verify(child(page, "episodeToolbarTitle").visible)
            verify(!child(page, "customBackButton").visible)
            verify(child(page, "episodeToolbarBackground").visible)
            shoot("21-episode-page-scrolled")
            page.flickable.contentY = 300
            tryCompare(page, "navigationBarVisible", false)
            page.flickable.contentY = 0

            mouseClick(child(page, "episodePodcastLink"))
            const loader = waitPage(tab.stack, 3)
            compare(loader.objectName, "podcastLoadView")
            compare(loader.itemId, "podcast-night-desk")
        }

        // An episode without a release date shows its length alone; without a cover, the
        // placeholder and the neutral tint.
        function test_episodeWithoutDate() {
            const view = createTemporaryObject(libraryComponent, stage)
            const tab = showTab(view, 2)
            const library = tab.stack.currentItem
            tryCompare(library.controller, "loadState", ScreenController.Ready, 15000)
            mouseClick(child(library.grid, "podcastCover-podcast-field-recordings"))
            const podcast = waitPage(tab.stack, 2)
            tryCompare(podcast.controller, "loadState", ScreenController.Ready, 15000)
            tryVerify(() => podcast.list.itemAtIndex(0) !== null)
            const row = podcast.list.itemAtIndex(0)
            mouseClick(row, row.width / 2, 20)
            const page = waitPage(tab.stack, 3)
            compare(child(page, "episodeDateAndLength").text.indexOf("\u2022"), -1)
            verify(child(page, "episodeDateAndLength").text.length > 0)
            wait(200)
            verify(Qt.colorEqual(page.backgroundColor, Theme.surface))
            shoot("22-episode-page-undated")
        }

        // The toolbar's download button: a download, its spinner, then "xmark", which removes it.
        function test_episodeDownload() {
            const view = createTemporaryObject(libraryComponent, stage)
            const tab = latestOf(view)
            const row = child(tab.stack.currentItem.list, "episode-night-desk-23")
            mouseClick(row, row.width / 2, 20)
            const page = waitPage(tab.stack, 2)
            const button = child(page, "downloadButton")
            compare(button.symbolName, "arrow.down")
            mouseClick(button)
            tryCompare(button, "status", 2, 20000)
            compare(button.symbolName, "xmark")
            mouseClick(button)
            tryCompare(button, "status", 0, 10000)
            compare(button.symbolName, "arrow.down")
        }

        // The context menu of an episode row: open its page, its podcast, mark it finished and
        // reset it, download it; the entries follow the state.
        function test_episodeContextMenu() {
            const view = createTemporaryObject(libraryComponent, stage)
            const tab = latestOf(view)
            const latest = tab.stack.currentItem
            const row = child(latest.list, "episode-night-desk-22")
            const menu = latest.list.contextMenu
            mouseClick(row, 60, 30, Qt.RightButton)
            tryCompare(menu, "opened", true)
            compare(menu.episode.id, "night-desk-22")
            tryVerify(() => entryActions(menu).join() === "episode,podcast,-,finished,-,download", 5000, entryActions(menu).join())
            compare(child(menu.contentItem, "previewPodcast").text, "The Night Desk")
            verify(child(menu.contentItem, "previewDate").text.indexOf(" \u2022 ") > 0)
            compare(child(menu.contentItem, "previewDescription").text, "Tonight: old maps, with the papers of the day.")
            shoot("23-episode-menu")

            // Marked finished from the keyboard (the arrows walk the entries, past the dividers):
            // the menu offers the reset next time.
            tryVerify(() => menu.itemAt(0).activeFocus)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            verify(menu.itemAt(3).activeFocus)
            keyClick(Qt.Key_Return)
            tryCompare(menu, "visible", false)
            tryVerify(() => menu.entries[3].action === "unfinished", 10000)
            mouseClick(row, 60, 30, Qt.RightButton)
            tryCompare(menu, "opened", true)
            menu.itemAt(3).clicked()
            tryCompare(menu, "visible", false)
            tryVerify(() => menu.entries[3].action === "finished", 10000)

            // The Menu key opens it too; Escape and the back gesture close it and leave the tab's
            // page in place; its first entry opens the episode's page.
            row.forceActiveFocus()
            keyClick(Qt.Key_Menu)
            tryCompare(menu, "opened", true)
            keyClick(Qt.Key_Escape)
            tryCompare(menu, "visible", false)
            row.forceActiveFocus()
            keyClick(Qt.Key_Menu)
            tryCompare(menu, "opened", true)
            keyClick(Qt.Key_Left, Qt.AltModifier)
            tryCompare(menu, "visible", false)
            row.forceActiveFocus()
            keyClick(Qt.Key_Menu)
            tryCompare(menu, "opened", true)
            keyClick(Qt.Key_Return)
            const page = waitPage(tab.stack, 2)
            compare(page.objectName, "episodeView")
            compare(page.episode.id, "night-desk-22")
        }

        // The podcast context menu of a cover shows the stored filter and order as they are when
        // it opens, and stores a choice; the episode page's podcast link fetches the author and
        // description for its preview.
        function test_podcastContextMenu() {
            const view = createTemporaryObject(libraryComponent, stage)
            const tab = showTab(view, 2)
            const library = tab.stack.currentItem
            tryCompare(library.controller, "loadState", ScreenController.Ready, 15000)
            const cover = child(library.grid, "podcastCover-podcast-kitchen-radio")
            const menu = child(library, "podcastContextMenu")
            function checkedKeys() {
                return menu.entries.filter(entry => entry.checked === true).map(entry => entry.key)
            }
            mouseClick(cover, 40, 40, Qt.RightButton)
            tryCompare(menu, "opened", true)
            compare(child(menu.contentItem, "previewName").text, "Kitchen Radio")
            compare(child(menu.contentItem, "previewAuthor").text, "The Kitchen Crew")
            compare(checkedKeys(), ["sort.unfinished", "sort.released"])
            shoot("24-podcast-menu")
            menu.close()
            tryCompare(menu, "visible", false)

            // Stored meanwhile (by another page): the menu shows it when it opens again.
            harness.storeText("filter.podcast-kitchen-radio", "sort.finished")
            mouseClick(cover, 40, 40, Qt.RightButton)
            tryCompare(menu, "opened", true)
            compare(checkedKeys(), ["sort.finished", "sort.released"])
            const all = menu.entries.findIndex(entry => entry.key === "sort.all")
            mouseClick(menu.itemAt(all))
            tryCompare(menu, "visible", false)
            compare(harness.storedText("filter.podcast-kitchen-radio"), "sort.all")

            // Another podcast's menu shows that podcast's own texts.
            const field = child(library.grid, "podcastCover-podcast-field-recordings")
            mouseClick(field, 40, 40, Qt.RightButton)
            tryCompare(menu, "opened", true)
            compare(child(menu.contentItem, "previewName").text, "Field Recordings")
            verify(!child(menu.contentItem, "previewAuthor").visible)
            menu.close()
            tryCompare(menu, "visible", false)

            // The episode page knows only the podcast's id and name: its link's menu fetches the
            // rest.
            mouseClick(cover)
            const podcast = waitPage(tab.stack, 2)
            tryCompare(podcast.controller, "loadState", ScreenController.Ready, 15000)
            tryVerify(() => podcast.list.itemAtIndex(0) !== null)
            const row = podcast.list.itemAtIndex(0)
            mouseClick(row, row.width / 2, 20)
            const page = waitPage(tab.stack, 3)
            const linkMenu = page.header.podcastMenu
            tryCompare(linkMenu.model, "fetching", 0, 10000)
            compare(linkMenu.model.author, "The Kitchen Crew")
            mouseClick(page.header.podcastLink, 10, 5, Qt.RightButton)
            tryCompare(linkMenu, "opened", true)
            compare(child(linkMenu.contentItem, "previewAuthor").text, "The Kitchen Crew")
            verify(child(linkMenu.contentItem, "previewDescription").visible)
            shoot("25-episode-podcast-menu")
            // The back gesture closes the menu first, and leaves the page.
            keyClick(Qt.Key_Left, Qt.AltModifier)
            tryCompare(linkMenu, "visible", false)
            wait(100)
            compare(tab.stack.depth, 3)
            keyClick(Qt.Key_Left, Qt.AltModifier)
            tryCompare(tab.stack, "depth", 2)
        }

        // A record made as playback first starts (nothing listened, no duration yet) counts as
        // none: the play button goes on showing the episode's length, without a bar.
        function test_newRecordShowsLength() {
            const view = createTemporaryObject(libraryComponent, stage)
            const latest = latestOf(view).stack.currentItem
            const row = child(latest.list, "episode-night-desk-20")
            const button = child(row, "playButton")
            const length = child(button, "episodeTime").text
            compare(length, Durations.formatMinutesOrClock(row.item.duration))
            harness.createProgress("podcast-night-desk", "night-desk-20")
            wait(100)
            compare(child(button, "episodeTime").text, length)
            verify(!child(button, "episodeProgressBar").visible)
            verify(!child(button, "episodeCompleted").visible)
        }

        // The featured cards' play button: a white capsule out of which the label is cut (where
        // the renderer can), drawn in black otherwise.
        function test_featuredPlayButton() {
            const view = createTemporaryObject(libraryComponent, stage)
            const home = showTab(view, 0).stack.currentItem
            tryCompare(home.controller, "loadState", ScreenController.Ready, 15000)
            const featured = child(child(home, "homeRow-continue-listening"), "episodeFeaturedRow")
            tryVerify(() => featured.itemAtIndex(0) !== null)
            const button = child(featured.itemAtIndex(0), "playButton")
            verify(button.highlighted)
            const capsule = child(button, "episodePlayCapsule")
            compare(capsule.layer.enabled, GraphicsInfo.api !== GraphicsInfo.Software)
            tryVerify(() => child(featured.itemAtIndex(0), "featuredCover").loaded, 10000)
            if (capsule.layer.enabled) {
                wait(200)
                const image = grabImage(stage)
                const symbol = child(button, "episodePlaySymbol")
                const point = symbol.mapToItem(stage, symbol.width / 2, symbol.height / 2)
                const pixel = image.pixel(Math.round(point.x), Math.round(point.y))
                // Not the white capsule, nor a label drawn in black: the card shows through.
                const card = image.pixel(Math.round(button.mapToItem(stage, -6, 0).x), Math.round(point.y))
                const close = Math.abs(pixel.r - card.r) < 0.04 && Math.abs(pixel.g - card.g) < 0.04
                              && Math.abs(pixel.b - card.b) < 0.04
                verify(close && !Qt.colorEqual(pixel, "white"), "cut out: " + pixel + " beside " + card)
            }
            shoot("26-featured-play-button")
        }
    }
}
