import QtQuick
import QtTest
import Hearthlark

Rectangle {
    id: stage
    width: 420
    height: 760
    color: Theme.background

    Component { id: offlineViewComponent; OfflineView { anchors.fill: parent } }
    Component { id: toolbarButtonComponent; AccountSheetToolbarModifier {} }

    TestCase {
        id: test
        name: "OfflineScreens"
        when: windowShown

        function shoot(item, name) {
            const path = harness.screenshotPath(name)
            if (path.length === 0)
                return
            wait(50)
            grabImage(item.Window.contentItem).save(path)
            verify(harness.fileExists(path), "screenshot " + path)
        }

        // The rows of a list view come with its next layout: wait for them.
        function child(parent, name) {
            tryVerify(() => findChild(parent, name) !== null, 2000, "no " + name)
            return findChild(parent, name)
        }

        // Whether a row (or section header) of that name is on the list: a row that went may stay
        // behind hidden, kept for reuse.
        function shown(parent, name) {
            const found = findChild(parent, name)
            return found !== null && found.visible
        }

        function makeView() {
            return createTemporaryObject(offlineViewComponent, stage, { model: harness.makeOfflineMode() })
        }

        // Scrolls the list that holds the item until the item is in view.
        function scrollTo(item) {
            for (let list = item.parent; list; list = list.parent) {
                if (list.contentItem !== undefined && list.contentY !== undefined) {
                    const y = item.mapToItem(list.contentItem, 0, 0).y
                    const last = list.originY + Math.max(0, list.contentHeight - list.height)
                    list.contentY = Math.max(list.originY, Math.min(y - 20, last))
                    return
                }
            }
        }

        // The account sheet lives in the window's overlay: reach it through its presenter.
        function openAccountSheet(view) {
            const button = child(view, "manageAccountButton")
            scrollTo(button)
            mouseClick(button)
            const presenter = child(view, "accountSheetPresenter")
            tryCompare(presenter, "opened", true)
            tryVerify(() => presenter.contentItem.item !== null)
            return presenter.contentItem.item
        }

        function test_nothingDownloaded() {
            harness.clearStore()
            const view = makeView()
            // Nothing downloaded: the list says so.
            verify(child(view, "downloadsEmpty").visible)
            compare(child(view, "downloadsEmpty").text, qsTrId("downloads.empty"))
            compare(findChild(view, "audiobook-book-engine"), null)
            compare(findChild(view, "podcast-pod-a"), null)
            // The title sits clear of the top edge.
            const title = child(view, "pageTitle")
            verify(title.mapToItem(view, 0, 0).y >= 8, "title at " + title.mapToItem(view, 0, 0).y)
            verify(child(view, "onlineButton").visible)
            verify(child(view, "manageAccountButton").visible)
            shoot(view, "offline-01-empty")

            // Downloads that arrive meanwhile show after a pull to refresh, not before.
            harness.storeDownloads()
            wait(20)
            verify(child(view, "downloadsEmpty").visible)
            const list = child(view, "offlineList")
            mouseDrag(list, list.width / 2, 40, 0, 300)
            tryVerify(() => findChild(view, "audiobook-book-engine") !== null)
            verify(child(view, "audiobooksSection").visible)
            verify(!child(view, "downloadsEmpty").visible)
        }

        function test_downloadsListedPlayedAndDeleted() {
            harness.storeDownloads()
            const view = makeView()
            verify(child(view, "audiobooksSection").visible)
            verify(child(view, "audiobook-book-engine").visible)
            // Sections by plain name: Alpha, Zeta, beta.
            const alpha = child(view, "podcast-pod-a")
            const zeta = child(view, "podcast-pod-z")
            const beta = child(view, "podcast-pod-b")
            tryVerify(() => alpha.y > 0 && alpha.y < zeta.y && zeta.y < beta.y, 1000, "sections in the order Alpha, Zeta, beta")
            shoot(view, "offline-02-downloads")

            mouseClick(child(child(view, "audiobook-book-lamp"), "playButton"))
            mouseClick(child(child(view, "episode-ep-z1"), "playButton"))
            compare(harness.started, ["book-lamp", "ep-z1"])

            // A full swipe on the only episode of beta: its section goes at once.
            const row = child(view, "episode-ep-b1")
            scrollTo(row)
            wait(20)
            mouseDrag(row, row.width - 5, row.height / 2, -(row.width - 10), 0)
            tryVerify(() => !shown(view, "podcast-pod-b"))
            // One of Alpha's two: the row goes, the section stays.
            child(view, "episode-ep-a1").deleteRequested()
            tryVerify(() => !shown(view, "episode-ep-a1"))
            verify(shown(view, "episode-ep-a2"))

            // An audiobook: the download goes, the row stays until the next load.
            child(view, "audiobook-book-engine").deleteRequested()
            compare(harness.downloadedAudiobooks(), 1)
            verify(findChild(view, "audiobook-book-engine") !== null)
            view.model.load()
            tryVerify(() => !shown(view, "audiobook-book-engine"))
        }

        function test_accountSheet() {
            harness.storeDownloads()
            const view = makeView()
            const sheet = openAccountSheet(view)
            tryCompare(child(sheet, "username"), "text", "root", 10000)
            verify(child(sheet, "username").visible)
            compare(child(sheet, "serverText").text, harness.serverUrl)
            verify(child(sheet, "versionText").text.indexOf("Version ") === 0)
            verify(!child(sheet, "downloadsEmpty").visible)
            verify(child(child(sheet, "download-book-lamp"), "downloadSpinner").visible)
            compare(child(child(sheet, "download-book-engine"), "downloadStatus").text, "2/2")
            compare(child(child(sheet, "download-pod-a"), "downloadStatus").text, "1/2")
            shoot(view, "account-01-sheet")

            // The settings page, inside the sheet.
            mouseClick(child(sheet, "settingsButton"))
            const settings = child(sheet, "settingsPage")
            tryCompare(settings, "visible", true)
            tryCompare(child(sheet, "accountStack"), "busy", false)
            const chapterTrack = child(settings, "enableChapterTrack")
            const before = harness.flag("enableChapterTrack")
            mouseClick(chapterTrack)
            compare(harness.flag("enableChapterTrack"), !before)
            shoot(view, "account-02-settings")
            // The skip interval's list shows every choice with its unit, the stored one current.
            const skip = child(settings, "skipForwardsInterval")
            mouseClick(skip)
            tryCompare(skip.popup, "opened", true)
            compare(skip.currentIndex, skip.model.indexOf(30))
            compare(skip.displayText, "30 " + qsTrId("seconds.short"))
            const current = skip.popup.contentItem.itemAtIndex(skip.currentIndex)
            compare(current.text, "30 " + qsTrId("seconds.short"))
            shoot(view, "account-02a-skip-interval")
            keyClick(Qt.Key_Escape)
            tryCompare(skip.popup, "visible", false)
            verify(sheet.visible, "Escape closed only the list")
            mouseClick(child(settings, "settingsBackButton"))
            tryCompare(child(sheet, "accountStack"), "depth", 1)
            tryCompare(child(sheet, "accountStack"), "busy", false)

            // Everything goes, and the list follows through the notifications.
            mouseClick(child(sheet, "deleteDownloadsButton"))
            tryCompare(child(sheet, "downloadsEmpty"), "visible", true)
            verify(!shown(sheet, "download-book-lamp"))
            shoot(view, "account-03-emptied")
            // The offline list shows the old state until it loads again.
            verify(findChild(view, "audiobook-book-engine") !== null)

            // Escape dismisses the sheet; a new one is built the next time.
            keyClick(Qt.Key_Escape)
            tryCompare(view.model, "accountSheetPresented", false)
            const again = openAccountSheet(view)
            verify(again !== sheet)
        }
    
        function test_toolbarButtonOpensAFreshSheet() {
            harness.clearStore()
            const button = createTemporaryObject(toolbarButtonComponent, stage)
            const presenter = child(button, "accountSheetPresenter")
            mouseClick(button)
            tryCompare(presenter, "opened", true)
            tryVerify(() => presenter.contentItem.item !== null)
            const sheet = presenter.contentItem.item
            tryCompare(child(sheet, "downloadsEmpty"), "visible", true)
            keyClick(Qt.Key_Escape)
            tryCompare(button, "accountSheetPresented", false)
            tryCompare(presenter, "visible", false)
            mouseClick(button)
            tryCompare(presenter, "opened", true)
            tryVerify(() => presenter.contentItem.item !== null && presenter.contentItem.item !== sheet)
        }
    }
}
