import QtQuick
import QtTest
import Hearthlark

// The ways to each main screen of the app, in the window as the app builds it: a root view
// (ContentView) at its step, the library's tabs and their page stacks, the sheets over them. The
// test case that uses them is `test`; the root views are made on `stage`.
QtObject {
    id: screens
    property TestCase test
    property Item stage
    property Component rootComponent

    // Each main screen by name, the first page that opens it, and what it is to show.
    readonly property var names: ["login", "login.sheet", "audiobooks.home", "podcasts.home", "audiobooks.library",
                                  "search", "audiobook", "podcast", "episode", "nowPlaying", "account", "offline"]

    function child(item, name, timeout) {
        test.tryVerify(() => test.findChild(item, name) !== null, timeout === undefined ? 10000 : timeout, "no " + name)
        return test.findChild(item, name)
    }
    function waitReady(controller) {
        test.tryCompare(controller, "loadState", ScreenController.Ready, 15000)
        test.tryCompare(controller, "loading", false, 15000)
    }
    function waitPage(stack, depth) {
        test.tryCompare(stack, "depth", depth, 10000)
        test.tryCompare(stack, "busy", false)
        return stack.currentItem
    }
    function showTab(root, index) {
        const tabs = child(root, "libraryTabs")
        const button = child(tabs, "tabButton" + index)
        test.tryVerify(() => button.width > 0)
        test.mouseClick(button)
        test.compare(tabs.currentIndex, index)
        const tab = tabs.tab(index)
        test.tryCompare(tab.stack, "busy", false)
        return tab
    }

    // A root view at a step: "login", "offline", or the library ("audiobooks" or "podcasts",
    // signed in to the demo library with its words as they are or marked up).
    function openRoot(step, markup) {
        if (step === "audiobooks" || step === "podcasts" || step === "offline")
            harness.signIn(markup === true, step === "podcasts" ? "lib-podcasts" : "lib-audiobooks")
        const flow = step === "audiobooks" || step === "podcasts" ? "library" : step
        const root = test.createTemporaryObject(rootComponent, stage, { flow: harness.makeRootFlow(flow) })
        if (flow === "library") {
            child(root, step === "podcasts" ? "podcastLibraryView" : "audiobookLibraryView", 15000)
            const home = child(root, step === "podcasts" ? "podcastListenNowView" : "listenNowView")
            waitReady(step === "podcasts" ? home.controller : home.model)
        }
        return root
    }

    // Opens a main screen; returns the root view and the screen's own item.
    function open(name, markup) {
        let root
        switch (name) {
        case "login":
            root = openRoot("login")
            return { root: root, screen: child(root, "loginView") }
        case "login.sheet": {
            root = openRoot("login")
            test.mouseClick(child(root, "loginButton"))
            const sheet = child(root, "loginView")
            test.tryCompare(child(root, "serverField"), "activeFocus", true)
            return { root: root, screen: sheet }
        }
        case "audiobooks.home":
            root = openRoot("audiobooks", markup)
            return { root: root, screen: child(root, "listenNowView") }
        case "podcasts.home":
            root = openRoot("podcasts", markup)
            child(root, "podcastCover-podcast-kitchen-radio", 15000)
            return { root: root, screen: child(root, "podcastListenNowView") }
        case "audiobooks.library": {
            root = openRoot("audiobooks", markup)
            const tab = showTab(root, 2)
            const page = tab.stack.currentItem
            waitReady(page.model)
            test.tryVerify(() => page.view !== null && page.view.count > 0, 10000)
            return { root: root, screen: page, tab: tab }
        }
        case "search": {
            root = openRoot("audiobooks", markup)
            const tab = showTab(root, 3)
            const page = tab.stack.currentItem
            page.field.text = "the"
            test.tryCompare(page.controller, "searched", true)
            waitReady(page.controller)
            child(page, "hit-book-lantern-keeper")
            return { root: root, screen: page }
        }
        case "audiobook": {
            const library = open("audiobooks.library", markup)
            test.tryVerify(() => library.screen.view.itemAtIndex(0) !== null)
            const row = library.screen.view.itemAtIndex(0)
            test.mouseClick(row, row.width - 20, row.height / 2)
            const page = waitPage(library.tab.stack, 2)
            test.compare(page.objectName, "audiobookView")
            return { root: library.root, screen: page }
        }
        case "podcast": {
            root = openRoot("podcasts", markup)
            const tab = showTab(root, 2)
            waitReady(tab.stack.currentItem.controller)
            test.mouseClick(child(tab.stack.currentItem, "podcastCover-podcast-night-desk"))
            const page = waitPage(tab.stack, 2)
            test.compare(page.objectName, "podcastView")
            waitReady(page.controller)
            return { root: root, screen: page }
        }
        case "episode": {
            root = openRoot("podcasts", markup)
            const tab = showTab(root, 1)
            const latest = tab.stack.currentItem
            waitReady(latest.controller)
            test.tryVerify(() => latest.list.itemAtIndex(0) !== null, 10000)
            const row = latest.list.itemAtIndex(0)
            test.mouseClick(row, row.width / 2, 20)
            const page = waitPage(tab.stack, 2)
            test.compare(page.objectName, "episodeView")
            return { root: root, screen: page }
        }
        case "nowPlaying": {
            root = openRoot("audiobooks", markup)
            harness.startBook(markup === true)
            test.tryVerify(() => harness.settled(), 10000)
            const tabs = child(root, "libraryTabs")
            const bar = tabs.currentTab.nowPlayingBar
            test.tryCompare(bar, "visible", true)
            test.tryCompare(bar, "height", 65)
            test.mouseClick(child(bar, "nowPlayingBarShape"), 150, 20)
            const popup = child(bar, "nowPlayingSheetPopup")
            test.tryCompare(popup, "opened", true)
            return { root: root, screen: child(popup.contentItem, "nowPlayingSheet") }
        }
        case "account": {
            root = openRoot("audiobooks", markup)
            const home = child(root, "listenNowView")
            test.mouseClick(child(home, "accountSheetButton"))
            const presenter = child(home, "accountSheetPresenter")
            test.tryCompare(presenter, "opened", true)
            const sheet = child(presenter.contentItem, "accountSheet")
            test.tryVerify(() => child(sheet, "username").visible, 10000)
            return { root: root, screen: sheet }
        }
        case "offline":
            root = openRoot("offline", markup)
            return { root: root, screen: child(root, "offlineView") }
        }
        test.fail("no screen " + name)
    }
}
