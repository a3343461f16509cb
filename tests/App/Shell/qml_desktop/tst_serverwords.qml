import QtQuick
import QtTest
import Hearthlark

// The server's words are shown as they stand, markup and all: a library whose every name, title,
// author, narrator, series, genre, row label, chapter title and user name carries markup
// ("<img src=x><b>Kids</b>") starts, and each screen that shows those words draws them as plain
// text (the literal "<img src=x><b>…</b>"), never as markup. The description view is the one place
// where the server's markup is drawn (sanitised); the demo library's descriptions carry no words
// of this kind.
Rectangle {
    id: stage
    width: 420
    height: 760
    color: Theme.background

    Component { id: contentViewComponent; ContentView { anchors.fill: parent } }
    // What the item actions announce, over every screen, as the app's window has it.
    Toast {
        id: toast
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 96
    }
    Screens {
        id: screens
        test: test
        stage: stage
        rootComponent: contentViewComponent
    }

    TestCase {
        id: test
        name: "ServerWords"
        when: windowShown

        function cleanup() {
            harness.stopPlayback()
            harness.failPlayback(false)
            toast.dismiss()
        }

        // Opens what shows the words beyond the screen itself (a menu, a sheet, a row in view).
        function reveal(what, opened) {
            const root = opened.root
            switch (what) {
            case "libraryMenu": {
                const selector = screens.child(opened.screen, "librarySelector")
                mouseClick(selector)
                tryCompare(selector.menu, "opened", true)
                return
            }
            case "audiobookMenu": {
                const row = opened.screen.view.itemAtIndex(0)
                mouseClick(row, 8, row.height / 2, Qt.RightButton)
                tryCompare(opened.screen.view.contextMenu, "opened", true)
                return
            }
            case "chapters": {
                mouseClick(screens.child(opened.screen, "chaptersButton"))
                tryCompare(screens.child(opened.screen, "chapterSheetPopup"), "opened", true)
                screens.child(root, "chapterList")
                return
            }
            case "chaptersView": {
                const toggle = screens.child(opened.screen, "chaptersToggle", 15000)
                tryVerify(() => toggle.visible, 15000)
                mouseClick(toggle)
                return
            }
            case "coverToolTip": {
                const strip = screens.child(screens.child(opened.screen, "homeRow-audiobooks-recently-added"), "audiobooksRow")
                tryVerify(() => strip.itemAtIndex(0) !== null)
                const cover = screens.child(strip.itemAtIndex(0), "audiobookCover")
                mouseMove(cover, cover.width / 2, cover.height / 2)
                tryCompare(cover.image, "toolTipShown", true, 3000)
                return
            }
            case "failedPlay": {
                harness.failPlayback(true)
                mouseClick(screens.child(opened.screen, "playButton"))
                tryCompare(toast, "shown", true, 10000)
                return
            }
            case "series": {
                const tab = screens.showTab(root, 1)
                screens.waitReady(tab.stack.currentItem.model)
                return
            }
            }
        }

        function test_wordsShownAsTheyStand_data() {
            const m = words => harness.marked(words)
            return [
                { tag: "library menu", screen: "audiobooks.home", reveal: "libraryMenu",
                  shown: [m("Audiobooks"), m("Podcasts")] },
                { tag: "home row labels", screen: "audiobooks.home", shown: [m("Continue Listening"), m("Recently Added")] },
                { tag: "cover tooltip", screen: "audiobooks.home", reveal: "coverToolTip", shown: [m("A Short Walk")] },
                { tag: "series", screen: "audiobooks.home", reveal: "series", shown: [m("Coastal Nights"), m("Small Hours")] },
                { tag: "audiobook rows", screen: "audiobooks.library",
                  shown: [m("The Lantern Keeper"), m("Mara Quill") + " \u2022 2021"] },
                { tag: "audiobook context menu", screen: "audiobooks.library", reveal: "audiobookMenu",
                  shown: [m("Windfall"), m("Lotte Fenn"), m("Ruth Ellery")] },
                { tag: "audiobook page", screen: "audiobook", reveal: "chaptersView",
                  shown: [m("The Orchard Cycle #1"), m("Windfall"), m("Lotte Fenn"), "Read by " + m("Ruth Ellery"),
                          m("Opening"), m("Closing")] },
                { tag: "failure toast", screen: "audiobook", reveal: "failedPlay", shownWithin: [m("Windfall")] },
                { tag: "search hits", screen: "search", shown: [m("The Lantern Keeper"), m("The Orchard Cycle")] },
                { tag: "podcast home", screen: "podcasts.home",
                  shown: [m("Newest Episodes"), m("24. Year in Review"), m("Kitchen Radio")] },
                { tag: "podcast page", screen: "podcast",
                  shown: [m("The Night Desk"), m("Ines Marlow"), m("News") + ", " + m("Politics"), m("22. Old Maps")] },
                { tag: "episode page", screen: "episode", shown: [m("24. Year in Review"), m("The Night Desk")] },
                { tag: "now playing", screen: "nowPlaying", shown: [m("The Long Book"), m("Ann Author"), m("Departure")] },
                { tag: "chapter list", screen: "nowPlaying", reveal: "chapters", shown: [m("Departure"), m("Arrival")] },
                { tag: "account sheet", screen: "account", shown: [m("demo"), m("Stored Podcast")] },
                { tag: "offline downloads", screen: "offline", shown: [m("Stored Podcast"), m("Stored Episode")] },
            ]
        }
        function test_wordsShownAsTheyStand(data) {
            const opened = screens.open(data.screen, true)
            if (data.reveal)
                reveal(data.reveal, opened)
            wait(100)
            compare(harness.textsDrawingMarkup(stage), [], "texts that draw the server's markup")
            const shown = harness.plainTextsShown(stage)
            for (const words of data.shown ?? [])
                verify(shown.indexOf(words) >= 0, "shown as it stands: " + words + " (shown: " + shown.join(" | ") + ")")
            // Within a text of the app's own (a failure named with the item).
            for (const words of data.shownWithin ?? [])
                verify(shown.some(text => text.indexOf(words) >= 0), "shown as it stands within a text: " + words)
        }
    }
}
