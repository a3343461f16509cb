import QtQuick
import QtTest
import Hearthlark

Rectangle {
    id: stage
    width: 420
    height: 760
    color: Theme.background

    Component {
        id: barComponent
        Item {
            anchors.fill: parent
            property alias bar: bar
            NowPlayingBar {
                id: bar
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
            }
        }
    }
    Component {
        id: sliderComponent
        DragSlider {
            id: slider
            x: 110
            y: 100
            width: 200
            property var moves: []
            property int ends: 0
            property bool owned: false
            dragging: owned
            onMoved: value => { moves.push(value); percentage = value }
            onDraggingRequested: value => owned = value
            onEnded: ends += 1
        }
    }
    Component {
        id: libraryComponent
        AudiobookLibraryView { anchors.fill: parent; libraryName: "Books" }
    }
    Component {
        id: sheetComponent
        NowPlayingSheet { width: 360; height: 400 }
    }
    Component {
        id: imageComponent
        ItemImage { width: 100 }
    }
    Component {
        id: chaptersViewComponent
        ChaptersView { width: 400; minimumHeight: 44 }
    }

    TestCase {
        id: test
        name: "NowPlaying"
        when: windowShown

        function shoot(name) {
            const path = harness.screenshotPath(name)
            if (path.length === 0)
                return
            wait(80)
            grabImage(stage.Window.contentItem).save(path)
            verify(harness.fileExists(path), "screenshot " + path)
        }

        function child(parent, name) {
            const found = findChild(parent, name)
            verify(found !== null, "no " + name)
            return found
        }

        function menuEntry(menu, name) {
            for (let i = 0; i < menu.count; ++i) {
                const item = menu.itemAt(i)
                if (item && item.objectName === name)
                    return item
            }
            verify(false, "no menu entry " + name)
        }

        // Open, and laid out: its rows have their places.
        function waitForMenu(menu) {
            tryCompare(menu, "opened", true)
            tryVerify(() => menu.count > 1 && menu.itemAt(menu.count - 1).y > 0)
            wait(20)
        }

        function startBook(start, serverCover) {
            harness.startBook(start, serverCover)
            tryVerify(() => harness.settled(), 20000)
            tryVerify(() => Math.abs(harness.currentTime() - start) < 0.05, 20000)
            harness.tick()
        }

        function cleanup() {
            harness.resetPlayer()
            tryVerify(() => !harness.hasItem())
        }

        function test_barAppearsWithTheItemAndOpensThePlayer() {
            const view = createTemporaryObject(barComponent, stage)
            const bar = view.bar
            verify(!bar.visible)
            compare(bar.height, 0)

            startBook(4, true)
            tryCompare(bar, "visible", true)
            tryCompare(bar, "height", 65)
            compare(child(bar, "nowPlayingBarName").text, "The Long Book")
            // The server cover comes through the provider, without the token in its source.
            const cover = child(bar, "nowPlayingBarCover")
            verify(String(cover.source).startsWith("image://hearthlark.cover/"), cover.source)
            verify(String(cover.source).indexOf(harness.token()) < 0)
            tryCompare(cover, "loaded", true, 5000)
            compare(cover.width, 40)
            compare(cover.height, 40)
            shoot("nowplaying-01-bar")

            // The player's own state, as the singleton every screen reads, and as the bar shows it.
            compare(Player.item.name, "The Long Book")
            compare(Player.hasChapter, true)
            mouseClick(child(bar, "nowPlayingBarPlayPause"))
            verify(harness.playing())
            tryCompare(Player, "playing", true)
            tryCompare(bar.model, "playPauseSymbol", "pause.fill")
            mouseClick(child(bar, "nowPlayingBarPlayPause"))
            verify(!harness.playing())
            tryCompare(bar.model, "playing", false)

            // A tap elsewhere on the bar opens the full-screen player.
            mouseClick(child(bar, "nowPlayingBarShape"), 150, 20)
            const popup = child(bar, "nowPlayingSheetPopup")
            tryCompare(popup, "opened", true)
            const sheet = findChild(popup.contentItem, "nowPlayingSheet")
            verify(sheet !== null)
            compare(findChild(sheet, "titleName").text, "The Long Book")
            compare(findChild(sheet, "titleAuthor").text, "Ann Author")
            compare(findChild(sheet, "middleText").text, "The Crossing")
            compare(findChild(sheet, "sheetCover").scale, 0.8)
            tryCompare(findChild(sheet, "sheetCover"), "loaded", true, 5000)
            shoot("nowplaying-02-sheet")

            // The dismissal rule, and the grabber.
            verify(!sheet.dismissesAfterDrag(100, 250))
            verify(sheet.dismissesAfterDrag(100, 251))
            verify(!sheet.dismissesAfterDrag(400, 100))
            mouseClick(findChild(sheet, "sheetGrabber"))
            tryCompare(popup, "opened", false)
            compare(bar.model.nowPlayingSheetPresented, false)

            // A long drag down dismisses; a short one does not.
            bar.model.toggleNowPlayingSheet()
            tryCompare(popup, "opened", true)
            const sheet2 = findChild(popup.contentItem, "nowPlayingSheet")
            mouseDrag(sheet2, 200, 120, 0, 80)
            wait(50)
            verify(popup.opened, "a short drag keeps the player open")
            mouseDrag(sheet2, 200, 120, 0, 260)
            tryCompare(popup, "opened", false)

            // The stop entry of the context menu removes the bar.
            const menu = child(bar, "nowPlayingBarMenu")
            mouseClick(child(bar, "nowPlayingBarShape"), 150, 20, Qt.RightButton)
            // Laid out first, so that the click lands on the entry where it is drawn.
            waitForMenu(menu)
            mouseClick(menuEntry(menu, "nowPlayingBarStop"))
            tryVerify(() => !harness.hasItem())
            tryCompare(bar, "visible", false)
        }

        function test_playerControls() {
            const view = createTemporaryObject(barComponent, stage)
            startBook(4, false)
            tryCompare(view.bar, "visible", true)
            view.bar.model.toggleNowPlayingSheet()
            const popup = child(view.bar, "nowPlayingSheetPopup")
            tryCompare(popup, "opened", true)
            const sheet = findChild(popup.contentItem, "nowPlayingSheet")

            // A local item without cover shows the placeholder.
            verify(findChild(sheet, "sheetCover").source.toString() === "")
            verify(findChild(findChild(sheet, "sheetCover"), "itemImagePlaceholder").visible)

            // A touch at a quarter of the bar seeks a quarter into the active chapter (3 to 6).
            const slider = findChild(sheet, "progressSlider")
            mouseClick(slider, slider.width / 4, slider.height / 2)
            tryVerify(() => Math.abs(harness.currentTime() - 3.75) < 0.1, 5000)
            harness.tick()
            tryVerify(() => Math.abs(findChild(sheet, "nowPlayingControls").model.playedPercentage - 25) < 3)

            // Skip back by 30 from 3.75 goes to the start.
            mouseClick(findChild(sheet, "skipBackwardsButton"))
            tryVerify(() => harness.currentTime() < 0.05, 5000)

            // The play button plays by the player's own state; the cover grows to full size.
            mouseClick(findChild(sheet, "playPauseButton"))
            verify(harness.playing())
            tryCompare(findChild(sheet, "sheetCover"), "scale", 1.0, 3000)
            mouseClick(findChild(sheet, "playPauseButton"))
            verify(!harness.playing())

            // Speed: a tap steps by a quarter; the menu sets a rate directly.
            const speed = findChild(sheet, "playbackSpeedSelector")
            mouseClick(speed)
            compare(harness.rate(), 1.25)
            tryCompare(findChild(speed, "speedFace"), "text", "1.25x")
            speed.menu.open()
            waitForMenu(speed.menu)
            compare(speed.menu.count, 8)
            mouseClick(menuEntry(speed.menu, "speedEntry6"))
            compare(harness.rate(), 1.75)
            tryCompare(findChild(speed, "speedFace"), "text", "1.75x")

            // Sleep timer: seven minute options, a divider and the end of the chapter.
            const sleep = findChild(sheet, "sleepTimerButton")
            mouseClick(sleep)
            waitForMenu(sleep.menu)
            compare(sleep.menu.count, 9)
            compare(menuEntry(sleep.menu, "sleepEntry0").text, "120 minutes")
            const e6 = menuEntry(sleep.menu, "sleepEntry6")
            mouseClick(e6)
            compare(harness.sleepTimer(), 300)
            tryCompare(findChild(sleep, "sleepTimerFace"), "text", "05m")
            tryCompare(sleep.menu, "opened", false)
            mouseClick(sleep)
            waitForMenu(sleep.menu)
            compare(sleep.menu.count, 4)
            shoot("nowplaying-03-sleep-menu")
            mouseClick(menuEntry(sleep.menu, "sleepEntry3"))
            compare(harness.sleepTimer(), undefined)

            // The chapters button opens the list; the current chapter is bold; a tap seeks.
            mouseClick(findChild(sheet, "chaptersButton"))
            const chapters = findChild(sheet, "chapterSheetPopup")
            tryCompare(chapters, "opened", true)
            const list = findChild(chapters.contentItem, "chapterList")
            verify(list !== null)
            tryCompare(list, "count", 3)
            const first = findChild(list, "chapterRow0")
            verify(findChild(first, "chapterTitle").font.bold, "the position 0 is in the first chapter")
            shoot("nowplaying-04-chapters")
            mouseClick(findChild(list, "chapterRow2"))
            tryVerify(() => Math.abs(harness.currentTime() - 6) < 0.05, 5000)
            harness.tick()
            tryVerify(() => findChild(findChild(list, "chapterRow2"), "chapterTitle").font.bold)
            verify(!findChild(first, "chapterTitle").font.bold)
            verify(chapters.opened, "the list stays open")

            // Escape closes the chapter list and leaves the player open; Alt+Left then closes the
            // player (the other ways back take the same road).
            keyClick(Qt.Key_Escape)
            tryCompare(chapters, "opened", false)
            compare(sheet.showChaptersSheet, false)
            verify(popup.opened)
            keyClick(Qt.Key_Left, Qt.AltModifier)
            tryCompare(popup, "opened", false)
            compare(view.bar.model.nowPlayingSheetPresented, false)

            // From the keyboard: the bar takes the focus and Return opens the player; Escape
            // closes it.
            const shape = child(view.bar, "nowPlayingBarShape")
            shape.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            tryCompare(popup, "opened", true)
            keyClick(Qt.Key_Escape)
            tryCompare(popup, "opened", false)
        }

        // Each library tab has its own bar over its page stack, with its own full-screen player.
        function test_barOnEveryLibraryTab() {
            const view = createTemporaryObject(libraryComponent, stage)
            startBook(4, true)
            const tabs = child(view, "libraryTabs")
            // A tab is built when it is first shown.
            for (let i = 0; i < tabs.count; ++i) {
                tabs.currentIndex = i
                tryCompare(tabs.tab(i).nowPlayingBar.model, "hasItem", true)
            }
            tabs.currentIndex = 0
            const home = tabs.tab(0).nowPlayingBar
            tryCompare(home, "visible", true)
            tryCompare(child(home, "nowPlayingBarCover"), "loaded", true, 5000)
            // Over the bottom of the stack, above the tab bar.
            const barBottom = home.mapToItem(view, 0, home.height).y
            const tabBar = child(view, "libraryTabBar")
            compare(barBottom, tabBar.mapToItem(view, 0, 0).y - 1)
            shoot("nowplaying-06-library-tab")
            home.model.toggleNowPlayingSheet()
            tryCompare(child(home, "nowPlayingSheetPopup"), "opened", true)
            verify(!tabs.tab(1).nowPlayingBar.model.nowPlayingSheetPresented)
            keyClick(Qt.Key_Escape)
            tryCompare(child(home, "nowPlayingSheetPopup"), "opened", false)
        }

        // A window too short for the whole player scrolls it; every control can be reached.
        function test_shortWindowScrollsThePlayer() {
            startBook(4, false)
            const sheet = createTemporaryObject(sheetComponent, stage, { item: harness.playerItem() })
            const scroller = child(sheet, "sheetScroller")
            verify(scroller.interactive)
            verify(scroller.contentHeight > sheet.height)
            const chaptersButton = child(sheet, "chaptersButton")
            const bottom = () => chaptersButton.mapToItem(sheet, 0, chaptersButton.height).y
            verify(bottom() > sheet.height, "the bottom row starts below the window")
            scroller.contentY = scroller.contentHeight - scroller.height
            verify(bottom() <= sheet.height, "scrolled into view: " + bottom())
            shoot("nowplaying-05-short-window")

            // At the window's least size the whole player fits.
            const least = createTemporaryObject(sheetComponent, stage, {
                item: harness.playerItem(), width: Theme.minimumWindowWidth, height: Theme.minimumWindowHeight })
            verify(!child(least, "sheetScroller").interactive)
        }

        function test_dragSlider() {
            const slider = createTemporaryObject(sliderComponent, stage)
            // A touch in the middle without movement: 50, then one end.
            mouseClick(slider, 100, slider.height / 2)
            compare(slider.moves, [50])
            compare(slider.ends, 1)
            compare(slider.owned, false)
            compare(slider.height, 7)
            // Beyond either end the value is clamped; while dragging the bar is 10 high.
            mousePress(slider, 100, 3)
            mouseMove(slider, 260, 3)
            compare(slider.percentage, 100)
            compare(slider.owned, true)
            tryCompare(slider, "height", 10)
            compare(child(slider, "dragSliderFill").opacity, 1)
            mouseMove(slider, -50, 3)
            compare(slider.percentage, 0)
            mouseRelease(slider, -50, 3)
            compare(slider.ends, 2)
            tryCompare(slider, "height", 7)
            // An undefined ratio draws an empty bar.
            slider.percentage = NaN
            compare(child(slider, "dragSliderFill").width, 0)
        }

        function test_chaptersView() {
            const view = createTemporaryObject(chaptersViewComponent, stage, { chapters: harness.chapterValues(12) })
            verify(view.visible)
            compare(child(view, "chaptersToggle").contentItem.children[0].text, "12 chapters")
            verify(!child(view, "chaptersRows").visible)
            mouseClick(child(view, "chaptersToggle"))
            verify(view.expanded)
            compare(child(view, "chaptersRows").height, 528)
            mouseClick(child(view, "chaptersToggle"))
            verify(!view.expanded)
            // One chapter: nothing at all, not even the label.
            const single = createTemporaryObject(chaptersViewComponent, stage, { chapters: harness.chapterValues(1) })
            verify(!single.visible)
            compare(single.height, 0)
        }

        function test_coverPlaceholder() {
            const image = createTemporaryObject(imageComponent, stage)
            verify(child(image, "itemImagePlaceholder").visible)
            compare(image.height, 100)
        }
    }
}
