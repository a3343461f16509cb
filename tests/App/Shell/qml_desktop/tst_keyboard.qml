import QtQuick
import QtTest
import Hearthlark

// Each main screen driven by the keyboard: Tab reaches its controls in reading order, the focused
// one shows its focus whole and in view, and Return or Space presses it; the lists, the player's
// slider, speed menu and chapter list, the settings and the home strips take their keys and the
// wheel as a desktop user expects.
Rectangle {
    id: stage
    width: 420
    height: 760
    color: Theme.background

    Component { id: contentViewComponent; ContentView { anchors.fill: parent } }
    Screens {
        id: screens
        test: test
        stage: stage
        rootComponent: contentViewComponent
    }

    TestCase {
        id: test
        name: "Keyboard"
        when: windowShown

        function cleanup() {
            harness.stopPlayback()
        }

        function focused() { return stage.Window.activeFocusItem }
        // What a person hears of the focused item: its accessible name, its text, or its object name.
        function label(item) {
            if (!item)
                return ""
            if (item.Accessible.name && item.Accessible.name.length > 0)
                return item.Accessible.name
            if (item.text !== undefined && String(item.text).length > 0)
                return String(item.text)
            if (item.placeholderText !== undefined)
                return item.placeholderText
            return item.objectName
        }
        // Tabs through the window, from the control after the focused one until the focus comes
        // round again (at most `limit` steps): the labels in the order reached, each focused item
        // showing its focus.
        function tabWalk(limit) {
            const seen = []
            keyClick(Qt.Key_Tab)
            const first = focused()
            for (let i = 0; i < limit; ++i) {
                const item = focused()
                verify(item !== null, "nothing has the focus after " + seen.join(" > "))
                if (i > 0 && item === first)
                    break
                seen.push(label(item))
                compare(harness.focusNotShown(item), "", "focus shown on " + label(item))
                keyClick(Qt.Key_Tab)
                wait(20)
            }
            return seen
        }
        // `expected` appear in the round `seen` in this order, from the first of them on.
        function verifyInOrder(seen, expected) {
            const start = seen.indexOf(expected[0])
            verify(start >= 0, "'" + expected[0] + "' reached, in: " + seen.join(" > "))
            const round = seen.slice(start).concat(seen.slice(0, start))
            let at = -1
            for (const name of expected) {
                const next = round.indexOf(name, at + 1)
                verify(next > at, "'" + name + "' after the ones before it, in: " + round.join(" > "))
                at = next
            }
        }
        // Tabs on until the item labelled `name` has the focus.
        function tabTo(name) {
            for (let i = 0; i < 80; ++i) {
                if (label(focused()) === name)
                    return focused()
                keyClick(Qt.Key_Tab)
                wait(10)
            }
            fail("Tab never reaches '" + name + "'")
        }
        function shoot(name) {
            const path = harness.screenshotPath(name)
            if (path.length === 0)
                return
            wait(50)
            grabImage(stage.Window.contentItem).save(path)
        }
        function depthOf(opened) { return screens.child(opened.root, "libraryTabs").currentTab.stack.depth }

        function test_tabWalk_data() {
            const opensPage = opened => tryVerify(() => depthOf(opened) === 2, 10000, "a page opened")
            return [
                { tag: "login", first: "Sign in", order: ["Sign in"], press: "Sign in", key: Qt.Key_Return,
                  done: opened => tryCompare(screens.child(opened.root, "serverField"), "activeFocus", true) },
                { tag: "login.sheet", first: qsTrId("login.server"), order: [qsTrId("login.server"), "Next"], press: "Next", key: Qt.Key_Return,
                  before: opened => opened.screen.model.server = "file:///not-a-server",
                  done: opened => tryCompare(opened.screen.model, "loginErrorName", "url") },
                { tag: "audiobooks.home", first: "Libraries", order: ["Libraries", "Manage account", "The Harbour Bell", "A Short Walk", "Home", "Search"],
                  press: "A Short Walk", key: Qt.Key_Return, done: opensPage },
                { tag: "podcasts.home", first: "Libraries", order: ["Libraries", "23. Midnight Edition", "24. Year in Review", "Kitchen Radio", "Home"],
                  press: "Kitchen Radio", key: Qt.Key_Return, done: opensPage },
                { tag: "audiobooks.library", order: ["Authors", qsTrId("filter.menu"), "Manage account", "Windfall", "Library"],
                  press: "Windfall", key: Qt.Key_Return, done: opensPage },
                { tag: "search", order: ["Manage account", qsTrId("search.field"), "The Lantern Keeper", "The Orchard Cycle", "Search"],
                  press: "The Lantern Keeper", key: Qt.Key_Return, done: opensPage },
                { tag: "audiobook", first: "Back", order: ["Back", "Download", qsTrId("audiobook.context"), "The Orchard Cycle #1", "Lotte Fenn",
                                            "Listen", "2 chapters", "Home"],
                  press: "2 chapters", key: Qt.Key_Space,
                  done: opened => tryCompare(screens.child(opened.screen, "chaptersRows"), "visible", true) },
                { tag: "podcast", first: "Back", order: ["Back", "All episodes", "24. Year in Review", "Home"],
                  press: "All episodes", key: Qt.Key_Return,
                  done: opened => tryVerify(() => depthOf(opened) === 3, 10000) },
                { tag: "episode", first: "Back", order: ["Back", "Download", "Mark as finished", "The Night Desk", "Play", "Home"],
                  press: "The Night Desk", key: Qt.Key_Return,
                  done: opened => tryVerify(() => depthOf(opened) === 3, 10000) },
                { tag: "nowPlaying", first: "Close the player", order: ["Close the player", "Position", "Skip back 30 seconds", "Play",
                                             "Skip forward 30 seconds", "Playback speed 1x", "Sleep timer", "Chapters"],
                  press: "Play", key: Qt.Key_Space, done: () => tryVerify(() => harness.playing(), 5000) },
                { tag: "account", first: "Sign out", order: ["Sign out", "Settings", "Delete progress cache", "Delete all downloads", "The Long Book"],
                  press: "Settings", key: Qt.Key_Return,
                  done: opened => screens.child(opened.screen, "settingsPage") },
                { tag: "offline", first: "The Long Book", order: ["The Long Book", "Go online", "Manage account"],
                  press: "Manage account", key: Qt.Key_Return,
                  done: opened => tryCompare(screens.child(opened.screen, "accountSheetPresenter"), "opened", true) },
            ]
        }
        function test_tabWalk(data) {
            const opened = screens.open(data.tag)
            wait(100)
            // A screen or a page that opens takes the focus at its first control.
            if (data.first)
                compare(label(focused()), data.first, "the first control has the focus: " + focused())
            const seen = tabWalk(80)
            console.log(data.tag + ": " + seen.join(" > "))
            verifyInOrder(seen, data.order)
            const control = tabTo(data.press)
            if (data.before)
                data.before(opened)
            shoot("keyboard-" + data.tag)
            keyClick(data.key)
            data.done(opened)
        }

        // The player from the keyboard: the chapter list opens on the current chapter, the arrows
        // walk it and Return plays one; the position slider takes Home, End and the arrows; the
        // speed steps with Return and its menu opens with the Menu key and takes the arrows.
        function test_player() {
            const opened = screens.open("nowPlaying")
            const sheet = opened.screen
            keyClick(Qt.Key_Tab)

            tabTo("Position")
            keyClick(Qt.Key_Home)
            tryVerify(() => harness.currentTime() < 0.3, 5000, "Home: the chapter's start")
            keyClick(Qt.Key_Right)
            tryVerify(() => harness.currentTime() > 0.1, 5000, "Right: a step on")
            keyClick(Qt.Key_End)
            tryVerify(() => Math.abs(harness.currentTime() - 4) < 0.3, 5000, "End: the chapter's end")

            tabTo("Chapters")
            keyClick(Qt.Key_Return)
            const chapters = screens.child(opened.root, "chapterSheetPopup")
            tryCompare(chapters, "opened", true)
            tryCompare(focused(), "objectName", "chapterRow1")
            compare(harness.focusNotShown(focused()), "")
            keyClick(Qt.Key_Up)
            tryCompare(focused(), "objectName", "chapterRow0")
            shoot("keyboard-chapters")
            keyClick(Qt.Key_Return)
            tryVerify(() => harness.currentTime() < 0.3, 5000, "the first chapter plays from its start")
            keyClick(Qt.Key_Escape)
            tryCompare(chapters, "visible", false)

            tabTo("Playback speed 1x")
            keyClick(Qt.Key_Return)
            tryVerify(() => harness.rate() === 1.25, 5000, "Return steps the rate")
            const speed = screens.child(sheet, "playbackSpeedSelector")
            keyClick(Qt.Key_Menu)
            tryCompare(speed.menu, "opened", true)
            compare(label(focused()), "0.25x")
            keyClick(Qt.Key_Down)
            compare(label(focused()), "0.5x")
            shoot("keyboard-speed-menu")
            keyClick(Qt.Key_Return)
            tryCompare(speed.menu, "visible", false)
            tryVerify(() => harness.rate() === 0.5, 5000, "the rate chosen in the menu")
        }

        // A long list takes Home, End and Page Down, and keeps the row it moves to in view; a
        // vertical wheel over a home strip scrolls the strip, and at its end the page.
        function test_listsAndStrips() {
            const library = screens.open("audiobooks.library")
            keyClick(Qt.Key_Tab)
            tabTo("Windfall")
            const list = library.screen.view
            keyClick(Qt.Key_End)
            tryCompare(list, "currentIndex", list.count - 1)
            tryCompare(focused(), "activeFocus", true)
            compare(label(focused()), list.currentItem.item.name)
            tryVerify(() => harness.focusNotShown(focused()) === "", 5000, "the last row shows in view")
            keyClick(Qt.Key_Home)
            tryCompare(list, "currentIndex", 0)
            keyClick(Qt.Key_PageDown)
            tryVerify(() => list.currentIndex > 1, 5000, "a page further")
            compare(harness.focusNotShown(focused()), "")
            shoot("keyboard-list")

            const home = screens.open("audiobooks.home")
            const rows = screens.child(home.screen, "homeRows")
            const strip = screens.child(screens.child(home.screen, "homeRow-audiobooks-recently-added"), "audiobooksRow")
            const startX = strip.contentX
            const startY = rows.contentY
            mouseWheel(strip, strip.width / 2, strip.height / 2, 0, -120)
            tryVerify(() => strip.contentX > startX, 5000, "the strip scrolls sideways")
            compare(rows.contentY, startY)
            for (let i = 0; i < 40 && !strip.atXEnd; ++i)
                mouseWheel(strip, strip.width / 2, strip.height / 2, 0, -120)
            verify(strip.atXEnd)
            mouseWheel(strip, strip.width / 2, strip.height / 2, 0, -120)
            tryVerify(() => rows.contentY > startY, 5000, "at the strip's end the page scrolls")
        }

        // The settings: Tab reaches every switch and choice, Space turns a switch.
        function test_settings() {
            const account = screens.open("account")
            keyClick(Qt.Key_Tab)
            tabTo("Settings")
            keyClick(Qt.Key_Return)
            const settings = screens.child(account.screen, "settingsPage")
            tryCompare(screens.child(account.screen, "accountStack"), "busy", false)
            const seen = tabWalk(30)
            verifyInOrder(seen, [qsTrId("navigation.back"), qsTrId("settings.skipForwardsInterval"),
                                 qsTrId("settings.skipBackwardsInterval"), qsTrId("settings.enableChapterTrack"),
                                 qsTrId("settings.deleteFinishedDownloads"), qsTrId("settings.disableDiscoverRow"),
                                 qsTrId("settings.showAuthorsRow")])
            const toggle = tabTo(qsTrId("settings.showAuthorsRow"))
            const before = toggle.checked
            shoot("keyboard-settings")
            keyClick(Qt.Key_Space)
            tryCompare(toggle, "checked", !before)
            keyClick(Qt.Key_Space)
            tryCompare(toggle, "checked", before)
        }
    }
}
