import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Hearthlark
import PagesTest

Rectangle {
    id: stage
    width: 420
    height: 760
    color: Theme.background

    Component {
        id: libraryComponent
        AudiobookLibraryView { anchors.fill: parent; libraryName: "Books" }
    }
    Component {
        id: podcastLibraryComponent
        PodcastLibraryView { anchors.fill: parent; libraryName: "Shows" }
    }

    // A page as the library screens will build them: a header, a list over a controller, the
    // status views over it.
    Component {
        id: testPage
        Item {
            id: page
            property string itemId
            property var answer: ["one", "two"]
            property int delay: 0
            readonly property alias controller: screen
            readonly property alias status: status
            readonly property alias list: list
            NowPlayingBarSafeAreaModel { id: safeArea }
            TestScreen {
                id: screen
                itemId: page.itemId
                answer: page.answer
                delay: page.delay
            }
            PageHeader {
                id: header
                anchors.left: parent.left
                anchors.right: parent.right
                page: page
                title: "Page " + page.itemId
            }
            ListView {
                id: list
                objectName: "pageList"
                anchors.top: header.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                visible: status.showsContent
                bottomMargin: safeArea.bottomPadding
                model: screen.items
                delegate: ItemDelegate { required property string modelData; width: ListView.view.width; text: modelData }
            }
            ScreenStatus {
                id: status
                anchors.fill: list
                controller: screen
                flickable: list
                page: page
            }
        }
    }
    Component {
        id: sheetComponent
        Sheet { content: Component { Item {} } }
    }

    TestCase {
        id: test
        name: "Pages"
        when: windowShown

        function shoot(item, name) {
            const path = harness.screenshotPath(name)
            if (path.length === 0)
                return
            wait(50)
            grabImage(item.Window.contentItem).save(path)
            verify(harness.fileExists(path), "screenshot " + path)
        }

        function tabsOf(view) {
            const tabs = findChild(view, "libraryTabs")
            verify(tabs !== null)
            return tabs
        }

        function pushPage(stack, properties) {
            const page = stack.openPage(testPage, properties)
            tryCompare(stack, "busy", false)
            return page
        }

        function test_libraryTabs_data() {
            return [
                { tag: "audiobooks", component: libraryComponent, titles: ["tab.home", "tab.series", "tab.library", "tab.search"] },
                { tag: "podcasts", component: podcastLibraryComponent, titles: ["tab.home", "tab.latest", "tab.library", "tab.search"] },
            ]
        }
        function test_libraryTabs(data) {
            const view = createTemporaryObject(data.component, stage)
            const tabs = tabsOf(view)
            compare(tabs.count, 4)
            compare(tabs.currentIndex, 0)
            for (let i = 0; i < 4; ++i) {
                compare(tabs.tab(i).title, qsTrId(data.titles[i]))
                // A tab is built when it is first shown.
                tabs.currentIndex = i
                compare(tabs.tab(i).stack.depth, 1)
                // Only the home tab has the library menu.
                const selector = findChild(tabs.tab(i).stack.currentItem, "librarySelector")
                compare(selector !== null && selector.visible, i === 0)
            }
            tabs.currentIndex = 0
            shoot(view, "01-" + data.tag + "-tabs")

            // A page opened in a tab stays there while another tab is shown.
            const page = pushPage(tabs.tab(0).stack, { itemId: "book-1" })
            compare(page.itemId, "book-1")
            compare(page.controller.itemId, "book-1")
            mouseClick(findChild(tabs, "tabButton2"))
            compare(tabs.currentIndex, 2)
            verify(!tabs.tab(0).stack.visible)
            compare(tabs.tab(0).stack.depth, 2)
            // Back on a tab at its first page does nothing to the hidden tab's pages.
            keyClick(Qt.Key_Escape)
            compare(tabs.tab(0).stack.depth, 2)
            mouseClick(findChild(tabs, "tabButton0"))
            compare(tabs.tab(0).stack.currentItem, page)
        }

        // Every way back pops one page, on the stack on screen.
        function test_waysBack_data() {
            return [
                { tag: "header back button" }, { tag: "escape" }, { tag: "alt+left" },
                { tag: "mouse back button" }, { tag: "drag from the left edge" },
            ]
        }
        function test_waysBack(data) {
            const view = createTemporaryObject(libraryComponent, stage)
            const stack = tabsOf(view).tab(0).stack
            const first = pushPage(stack, { itemId: "first" })
            const second = pushPage(stack, { itemId: "second" })
            compare(stack.depth, 3)
            const back = findChild(second, "backButton")
            verify(back.visible)
            verify(!findChild(stack.get(0), "backButton").visible, "the first page has no back button")

            switch (data.tag) {
            case "header back button": mouseClick(back); break
            case "escape": keyClick(Qt.Key_Escape); break
            case "alt+left": keyClick(Qt.Key_Left, Qt.AltModifier); break
            case "mouse back button": mousePress(stack, 200, 300, Qt.BackButton); mouseRelease(stack, 200, 300, Qt.BackButton); break
            case "drag from the left edge":
                mousePress(stack, 4, 300)
                for (let x = 14; x <= 204; x += 10)
                    mouseMove(stack, x, 300)
                mouseRelease(stack, 204, 300)
                break
            }
            tryCompare(stack, "depth", 2)
            tryCompare(stack, "busy", false)
            compare(stack.currentItem, first)
        }

        function test_shortEdgeDragSlidesBack() {
            const view = createTemporaryObject(libraryComponent, stage)
            const stack = tabsOf(view).tab(0).stack
            const page = pushPage(stack, { itemId: "kept" })
            mousePress(stack, 4, 300)
            for (let x = 14; x <= 54; x += 10)
                mouseMove(stack, x, 300)
            verify(page.x > 20, "the page follows the drag")
            mouseRelease(stack, 54, 300)
            tryCompare(page, "x", 0)
            compare(stack.depth, 2)
        }

        // A sheet over the page goes first; the page stack after it.
        function test_backClosesTheSheetFirst_data() {
            return [{ tag: "escape", key: Qt.Key_Escape, modifiers: Qt.NoModifier },
                    { tag: "alt+left", key: Qt.Key_Left, modifiers: Qt.AltModifier }]
        }
        function test_backClosesTheSheetFirst(data) {
            const view = createTemporaryObject(libraryComponent, stage)
            const stack = tabsOf(view).tab(0).stack
            pushPage(stack, { itemId: "under-the-sheet" })
            const sheet = createTemporaryObject(sheetComponent, view)
            const dismissed = createTemporaryObject(signalSpy, test, { target: sheet, signalName: "dismissed" })
            sheet.presented = true
            tryCompare(sheet, "opened", true)
            compare(BackNavigation.openLayerCount, 1)
            keyClick(data.key, data.modifiers)
            tryCompare(sheet, "visible", false)
            compare(dismissed.count, 1)
            compare(stack.depth, 2)
            compare(BackNavigation.openLayerCount, 0)
            sheet.presented = false
            keyClick(data.key, data.modifiers)
            tryCompare(stack, "depth", 1)
        }

        function test_statusViews_data() {
            return [
                { tag: "content", answer: ["one"], state: ScreenController.Ready, shown: "" },
                { tag: "empty", answer: [], state: ScreenController.Empty, shown: "reloadButton" },
                { tag: "failed", answer: "fail", state: ScreenController.Failed, shown: "retryButton" },
                { tag: "not found", answer: "missing", state: ScreenController.Failed, shown: "retryButton",
                  title: "error.notfound.title", text: "error.notfound.text" },
                { tag: "untrusted certificate", answer: "untrusted", state: ScreenController.Failed, shown: "retryButton",
                  title: "error.certificate.title", text: "error.certificate.text" },
            ]
        }
        function test_statusViews(data) {
            const view = createTemporaryObject(libraryComponent, stage)
            const stack = tabsOf(view).tab(0).stack
            const page = pushPage(stack, { itemId: "status", answer: data.answer, delay: 600 })
            compare(page.controller.loadState, ScreenController.Loading)
            verify(!page.list.visible)
            tryCompare(page.controller, "loadState", data.state)
            compare(page.list.visible, data.state === ScreenController.Ready)
            shoot(view, "02-status-" + data.tag.replace(" ", "-"))
            if (data.shown.length === 0)
                return
            const button = findChild(page.status, data.shown)
            verify(button.visible)
            // The error view names the cause where it is known.
            if (data.title !== undefined) {
                compare(findChild(page.status, "statusError").title, qsTrId(data.title))
                compare(findChild(page.status, "statusError").text, qsTrId(data.text))
            }
            // The retry loads again, and now finds something.
            page.answer = ["found"]
            mouseClick(button)
            compare(page.controller.loads, 2)
            tryCompare(page.controller, "loadState", ScreenController.Ready)
            verify(page.list.visible)
        }

        function test_refreshKeysAndPull() {
            const view = createTemporaryObject(libraryComponent, stage)
            const stack = tabsOf(view).tab(0).stack
            const page = pushPage(stack, { itemId: "refresh" })
            tryCompare(page.controller, "loadState", ScreenController.Ready)
            compare(page.controller.loads, 1)
            keyClick(Qt.Key_F5)
            compare(page.controller.loads, 2)
            keyClick(Qt.Key_R, Qt.ControlModifier)
            compare(page.controller.loads, 3)
            // Pulled down past the top and let go.
            mousePress(page.list, 200, 40)
            for (let y = 50; y <= 300; y += 10)
                mouseMove(page.list, 200, y)
            mouseRelease(page.list, 200, 300)
            tryCompare(page.controller, "loads", 4)
            // A page under another one keeps still.
            pushPage(stack, { itemId: "above" })
            keyClick(Qt.Key_F5)
            compare(page.controller.loads, 4)
        }

        function test_pagePoppedDuringItsLoad() {
            const view = createTemporaryObject(libraryComponent, stage)
            const stack = tabsOf(view).tab(0).stack
            const page = stack.openPage(testPage, { itemId: "gone", delay: 300 })
            verify(page.controller.loading)
            stack.goBack()
            tryCompare(stack, "busy", false)
            wait(500) // the answer arrives meanwhile
            compare(harness.appliedFor("gone"), 0)
        }
    }

    Component { id: signalSpy; SignalSpy {} }
}
