import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Hearthlark

Rectangle {
    id: stage
    width: 820
    height: 780
    color: Theme.background

    Toast {
        id: toast
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
    }

    Component {
        id: overlayComponent
        Rectangle {
            width: 90
            height: 90
            color: "white"
            property alias overlay: overlay
            StatusOverlay { id: overlay; anchors.fill: parent }
        }
    }
    Component {
        id: indicatorComponent
        Row {
            property alias indicator: indicator
            DownloadIndicator { id: indicator }
            Rectangle { width: 10; height: 10 }
        }
    }
    Component {
        id: playButtonComponent
        PlayButton { width: 380 }
    }
    Component {
        id: swipeRowComponent
        SwipeActionsRow {
            width: 400
            height: 60
            Text { x: 16; anchors.verticalCenter: parent.verticalCenter; text: "A row"; color: Theme.text }
        }
    }
    Component {
        id: progressButtonComponent
        ToolbarProgressButton {}
    }
    Component {
        id: modifierComponent
        FullscreenToolbarModifier {}
    }
    Component {
        id: stackComponent
        StackView {
            width: 400
            height: 300
            property Component page: Component {
                Rectangle {
                    id: page
                    color: Theme.background
                    property alias back: back
                    CustomBackButton {
                        id: back
                        x: 10
                        y: 10
                        presented: page.StackView.index > 0
                        stackView: page.StackView.view
                    }
                }
            }
        }
    }
    Component {
        id: flickComponent
        Flickable {
            width: 400
            height: 300
            contentHeight: 2000
            property alias probe: probe
            GeometryRectangle {
                id: probe
                y: 100
                width: 400
                height: 200
                treshold: 50
                navigationBarVisible: true
            }
        }
    }
    Component {
        id: descriptionComponent
        Description { width: 400 }
    }

    TestCase {
        id: test
        name: "Components"
        when: windowShown

        function shoot(name) {
            const path = harness.screenshotPath(name)
            if (path.length === 0)
                return
            wait(120)
            grabImage(stage.Window.contentItem).save(path)
            verify(harness.fileExists(path), "screenshot " + path)
        }
        function child(parent, name) {
            const found = findChild(parent, name)
            verify(found !== null, "no " + name)
            return found
        }
        function near(a, b, tolerance) { return Math.abs(a - b) <= tolerance }
        function sameColor(actual, expected, tolerance) {
            actual = Qt.color(actual)
            expected = Qt.color(expected)
            return near(actual.r, expected.r, tolerance) && near(actual.g, expected.g, tolerance)
                && near(actual.b, expected.b, tolerance)
        }
        // A drag as a finger (or the mouse) makes it, in small steps.
        function swipe(item, fromX, dx) {
            const y = item.height / 2
            mousePress(item, fromX, y)
            const steps = 12
            for (let i = 1; i <= steps; ++i)
                mouseMove(item, fromX + dx * i / steps, y, 5)
            mouseRelease(item, fromX + dx, y)
        }

        function init() {
            harness.reset()
            toast.dismiss()
        }

        // ---- status overlay ----------------------------------------------------------------

        function test_overlayGeometryAndColours() {
            const holder = createTemporaryObject(overlayComponent, stage)
            const overlay = holder.overlay
            compare(overlay.markerSide, 30)
            compare(overlay.ringDiameter, 10)
            verify(near(overlay.ringPadding, 30 / 7, 1e-9))
            const marker = child(overlay, "statusMarker")
            const symbol = child(overlay, "statusDownloadSymbol")

            // Downloaded and half heard: a purple triangle, the arc's right half cut out.
            overlay.progress = 0.5
            overlay.started = true
            overlay.downloadStatus = 2
            verify(marker.visible)
            verify(!symbol.visible)
            compare(overlay.markerColor, Theme.purple)
            compare(marker.width, 30)
            compare(marker.x, 60)
            compare(marker.y, 0)
            wait(50)
            let image = grabImage(holder)
            const cx = 90 - 30 / 7 - 5, cy = 30 / 7 + 5
            verify(sameColor(image.pixel(75, 3), Theme.purple, 0.02), "triangle " + image.pixel(75, 3))
            verify(sameColor(image.pixel(65, 20), "white", 0.02), "below the diagonal")
            verify(sameColor(image.pixel(Math.round(cx + 5), Math.round(cy)), "white", 0.08), "arc erased at three o'clock")
            const track = image.pixel(Math.round(cx - 5), Math.round(cy))
            verify(!sameColor(track, "white", 0.05) && !sameColor(track, Theme.purple, 0.05), "track half erased " + track)
            verify(sameColor(image.pixel(Math.round(cx), Math.round(cy)), Theme.purple, 0.02), "ring's middle kept")

            // Not downloaded: the accent colour, no symbol.
            overlay.downloadStatus = 0
            compare(overlay.markerColor, Theme.accent)
            wait(50)
            image = grabImage(holder)
            verify(sameColor(image.pixel(75, 3), Theme.accent, 0.02), "accent triangle")
            verify(!symbol.visible)

            // Not started, at 0 or finished: no triangle; a downloaded item shows the symbol.
            for (const state of [[false, 0], [true, 0], [true, 1], [false, 1]]) {
                overlay.started = state[0]
                overlay.progress = state[1]
                overlay.downloadStatus = 2
                verify(!marker.visible, "no marker for " + state)
                verify(symbol.visible, "download symbol for " + state)
            }
            // A download that finishes while shown turns the triangle purple in place.
            overlay.started = true
            overlay.progress = 0.3
            overlay.downloadStatus = 1
            compare(overlay.markerColor, Theme.accent)
            overlay.downloadStatus = 2
            compare(overlay.markerColor, Theme.purple)
            // Items without downloads (-1): never the symbol, never purple.
            overlay.downloadStatus = -1
            compare(overlay.markerColor, Theme.accent)
            overlay.started = false
            verify(!symbol.visible)
            verify(!marker.visible)
        }

        // ---- download indicator -------------------------------------------------------------

        function test_downloadIndicatorFollowsTheStatus() {
            const row = createTemporaryObject(indicatorComponent, stage)
            const indicator = row.indicator
            for (const status of [-1, 0]) {
                indicator.downloadStatus = status
                verify(!indicator.visible)
                compare(indicator.implicitWidth, 0)
            }
            indicator.downloadStatus = 1
            verify(child(indicator, "downloadBusy").visible)
            compare(child(indicator, "downloadBusy").scale, 0.75)
            verify(!child(indicator, "downloadedSymbol").visible)
            indicator.downloadStatus = 2
            verify(child(indicator, "downloadedSymbol").visible)
            verify(!child(indicator, "downloadBusy").visible)
            verify(indicator.implicitWidth > 0)
            indicator.downloadStatus = 0
            verify(!indicator.visible)
        }

        // ---- play button --------------------------------------------------------------------

        function test_playButtonLabels() {
            const button = createTemporaryObject(playButtonComponent, stage, { item: harness.audiobook("book-1", "Lantern") })
            compare(button.text, qsTrId("listen"))
            compare(button.labelImage, "play.fill")
            compare(button.percentage, 0)

            button.item = harness.episode("ep-1", "pod-1")
            button.hasProgress = true
            button.progress = 0.4
            button.remainingTime = 2160
            compare(button.text, qsTrId("play") + " \u2022 " + Durations.formatDurationShort(2160, true, true))
            compare(button.percentage, 0.4)

            button.progress = 1
            button.remainingTime = 0
            compare(button.text, qsTrId("play"))
            compare(button.percentage, 1)

            button.progress = 0
            compare(button.text, qsTrId("play"))
            compare(button.percentage, 0)

            button.isCurrent = true
            button.isPlaying = true
            compare(button.labelImage, "waveform")
            const waveform = child(button, "playButtonWaveform")
            verify(waveform.visible)
            verify(waveform.animating)
            const first = waveform.highlightedBar
            tryVerify(() => waveform.highlightedBar !== first, 2000)
            button.isPlaying = false
            compare(button.labelImage, "pause.fill")
            verify(!waveform.visible)
            verify(!waveform.animating)
            compare(child(button, "playButtonSymbol").symbolName, "pause.fill")
            button.isCurrent = false
            compare(button.labelImage, "play.fill")
        }

        function test_playButtonStartsPlayback() {
            const button = createTemporaryObject(playButtonComponent, stage,
                                                 { item: harness.audiobook("book-play", "Lantern"), isCurrent: true, isPlaying: true })
            // Always a start, also for the item that plays now.
            mouseClick(button)
            tryVerify(() => harness.requests("POST", "/api/items/book-play/play") === 1, 3000)
            button.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            tryVerify(() => harness.requests("POST", "/api/items/book-play/play") === 2, 3000)
        }

        // ---- swipe actions ------------------------------------------------------------------

        function test_swipeActionsRunWithTheMouse() {
            const row = createTemporaryObject(swipeRowComponent, stage, { item: harness.audiobook("book-swipe", "Lantern"), downloadStatus: 0 })
            compare(row.leadingAction.symbol, "checkmark")
            compare(row.trailingAction.symbol, "arrow.down")

            // A full swipe from the leading edge marks the item finished.
            swipe(row, 20, 300)
            tryVerify(() => harness.progressOf("book-swipe") === 1, 3000)
            tryCompare(row, "offset", 0)
            row.finished = true
            compare(row.leadingAction.symbol, "minus")
            compare(row.leadingAction.tint, Theme.error)
            swipe(row, 20, 300)
            tryVerify(() => harness.progressOf("book-swipe") === 0, 3000)

            // A full swipe from the trailing edge downloads; the server fails it, and the toast
            // names the item (and nothing of the server).
            row.finished = false
            tryCompare(row, "offset", 0)
            swipe(row, 380, -300)
            tryVerify(() => harness.requests("GET", "/api/items/book-swipe") > 0, 3000)
            tryCompare(toast, "shown", true, 3000)
            verify(toast.message.indexOf("Lantern") >= 0, toast.message)
            verify(toast.message.indexOf(harness.token()) < 0)
            toast.dismiss()
            tryCompare(row, "offset", 0)

            // A short drag reveals the button, which a click then runs.
            swipe(row, 20, 60)
            tryCompare(row, "offset", row.buttonWidth)
            const leading = child(row, "leadingActionButton")
            verify(leading.visible)
            mouseClick(leading, leading.width / 2, leading.height / 2)
            tryVerify(() => harness.progressOf("book-swipe") === 1, 3000)
            tryCompare(row, "offset", 0)
            // A drag too short to reveal it closes again.
            swipe(row, 20, 20)
            tryCompare(row, "offset", 0)
        }

        function test_trailingActionsByDownloadStatus() {
            const row = createTemporaryObject(swipeRowComponent, stage, { item: harness.episode("ep-swipe", "pod-1"), downloadStatus: 2 })
            compare(row.trailingAction.symbol, "trash")
            compare(row.trailingAction.tint, Theme.error)
            // While the download runs there is no trailing action: the row does not move left.
            row.downloadStatus = 1
            compare(row.trailingAction, null)
            swipe(row, 380, -300)
            wait(50)
            compare(row.offset, 0)
            compare(row.actions.length, 1)
            row.downloadStatus = 0
            compare(row.trailingAction.symbol, "arrow.down")
            compare(row.trailingAction.background, Theme.green)
            // Podcasts and the like have no swipe actions.
            row.item = harness.podcast("pod-1")
            compare(row.actions.length, 0)
            swipe(row, 20, 300)
            wait(50)
            compare(row.offset, 0)
        }

        function test_swipeActionsFromTheKeyboardAndTheRightButton() {
            const row = createTemporaryObject(swipeRowComponent, stage, { item: harness.audiobook("book-keys", "Lantern"), downloadStatus: 0 })
            row.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_F10, Qt.ShiftModifier)
            const popup = child(row, "swipeActionsMenu")
            tryCompare(popup, "opened", true)
            tryVerify(() => popup.count === 2 && popup.itemAt(1).y > 0)
            wait(20)
            compare(popup.itemAt(0).text, qsTrId("progress.complete"))
            compare(popup.itemAt(1).text, qsTrId("download"))
            mouseClick(popup.itemAt(0))
            tryVerify(() => harness.progressOf("book-keys") === 1, 3000)
            tryCompare(popup, "opened", false)

            mouseClick(row, 200, 30, Qt.RightButton)
            tryCompare(popup, "opened", true)
            keyClick(Qt.Key_Escape)
            tryCompare(popup, "opened", false)
            // A page with a menu of its own keeps the right button.
            row.ownMenu = false
            mouseClick(row, 200, 30, Qt.RightButton)
            wait(50)
            verify(!popup.opened)
        }

        // ---- toolbar progress button ----------------------------------------------------------

        function test_progressButtonMarksAndResets() {
            const button = createTemporaryObject(progressButtonComponent, stage, { item: harness.audiobook("book-mark", "Lantern") })
            compare(button.text, qsTrId("progress.complete"))
            compare(button.symbolName, "checkmark")
            mouseClick(button)
            tryVerify(() => harness.progressOf("book-mark") === 1, 3000)
            button.finished = true
            compare(button.text, qsTrId("progress.reset"))
            compare(button.symbolName, "minus")
            mouseClick(button)
            tryVerify(() => harness.progressOf("book-mark") === 0, 3000)
            // As a menu row: the same action with its text.
            tryVerify(() => harness.requests("PATCH", "/api/me/progress/book-mark") === 2)
            button.display = AbstractButton.TextBesideIcon
            verify(button.implicitWidth > 100)
        }

        // ---- full-screen header chrome --------------------------------------------------------

        function test_toolbarModifierColours() {
            const style = createTemporaryObject(modifierComponent, stage, { accentColor: "#336699" })
            const glyphWhenHidden = Theme.dark ? Qt.color("white") : Qt.color("black")
            tryVerify(() => sameColor(style.glyphColor, glyphWhenHidden, 0.01))
            tryVerify(() => near(style.circleColor.a, 0.25, 0.01) && sameColor(style.circleColor, "black", 0.01))
            style.isLight = true
            tryVerify(() => sameColor(style.glyphColor, "black", 0.01))
            style.isLight = false
            tryVerify(() => sameColor(style.glyphColor, "white", 0.01))
            style.navigationBarVisible = true
            tryVerify(() => sameColor(style.glyphColor, "#336699", 0.01))
            tryVerify(() => near(style.circleColor.a, 0.2, 0.01) && sameColor(style.circleColor, Qt.rgba(0.5, 0.5, 0.5, 1), 0.01))
        }

        function test_customBackButtonOnlyOnPushedPages() {
            const stack = createTemporaryObject(stackComponent, stage)
            stack.push(stack.page)
            const first = stack.currentItem
            verify(!first.back.presented)
            verify(!first.back.visible)
            stack.push(stack.page)
            tryCompare(stack, "busy", false)
            const second = stack.currentItem
            verify(second.back.presented)
            verify(second.back.visible)
            mouseClick(second.back)
            tryCompare(stack, "depth", 1)
            compare(stack.currentItem, first)
        }

        function test_geometryRectangleFollowsTheHeader() {
            const flick = createTemporaryObject(flickComponent, stage, { y: 0 })
            const probe = flick.probe
            const strip = child(probe, "pullDownStrip")
            const top = flick.mapToItem(null, 0, 0).y
            // The first position is only taken in: the page's own value stands.
            verify(near(probe.minY, top + 100, 0.5))
            verify(probe.navigationBarVisible)

            probe.treshold = top + 50
            flick.contentY = 51
            verify(probe.navigationBarVisible)
            verify(near(probe.minY, top + 49, 0.5))
            flick.contentY = 50
            verify(!probe.navigationBarVisible, "at the threshold exactly the bar hides")
            flick.contentY = 51
            verify(probe.navigationBarVisible)
            flick.contentY = 0
            verify(!probe.navigationBarVisible)

            // Pulled down with a background colour: a strip of it fills the gap above.
            verify(!strip.visible)
            probe.backgroundColor = "#3366aa"
            probe.y = 0
            flick.contentY = -30
            if (top === 0) {
                verify(strip.visible)
                compare(strip.height, 30)
                compare(strip.y, -30)
            }
            flick.contentY = 0
            if (top === 0)
                verify(!strip.visible)
        }

        // ---- description --------------------------------------------------------------------

        function test_descriptionUnavailable() {
            const block = createTemporaryObject(descriptionComponent, stage)
            compare(child(block, "descriptionTitle").text, qsTrId("description"))
            verify(child(block, "descriptionTitle").font.bold)
            verify(child(block, "descriptionTitle").font.underline)
            verify(child(block, "descriptionUnavailable").visible)
            compare(child(block, "descriptionUnavailable").font.capitalization, Font.SmallCaps)
            verify(!child(block, "htmlText").visible)
        }

        function test_descriptionShowsSafeHtml() {
            const tracker = "/api/items/tracker/cover"
            const html = "<p>One <b>bold</b> word, <a href=\"https://example.org/more\">a link</a>, "
                + "<a href=\"javascript:alert(1)\">a trap</a> and <a href=\"http://example.org/x\">another</a>.</p>"
                + "<img src=\"http://127.0.0.1:1" + tracker + "\"><script>document.write('x')</script>"
                + "<p style=\"background:url(https://example.org/bg.png)\">Second paragraph</p>"
            const block = createTemporaryObject(descriptionComponent, stage, { description: html })
            const text = child(block, "htmlText")
            verify(text.visible)
            verify(!child(block, "descriptionUnavailable").visible)
            verify(text.text.indexOf("<a href=\"https://example.org/more\"") >= 0, text.text)
            for (const absent of ["<b>", "<img", "script", "javascript", "background:url", "bg.png"])
                verify(text.text.indexOf(absent) < 0, absent + " in " + text.text)
            verify(text.height > 20)
            compare(text.links, ["https://example.org/more", "http://example.org/x"])

            // A click on a link opens it in the browser; anything else never opens.
            text.linkActivated("https://example.org/more")
            text.linkActivated("javascript:alert(1)")
            text.linkActivated("file:///etc/passwd")
            compare(harness.openedLinks(), ["https://example.org/more"])

            // The keyboard walks the links and opens the one marked.
            text.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            compare(text.focusedLink, 0)
            keyClick(Qt.Key_Tab)
            compare(text.focusedLink, 1)
            verify(text.text.indexOf("background-color") >= 0)
            keyClick(Qt.Key_Return)
            compare(harness.openedLinks(), ["https://example.org/more", "http://example.org/x"])
            keyClick(Qt.Key_Backtab)
            compare(text.focusedLink, 0)

            // An empty description is an empty text, not the unavailable note.
            block.description = ""
            verify(text.visible)
            compare(RichText.plainText(text.text), "")
        }

        // ---- gallery (every component at once, also looked at in the screenshots) -----------

        Component {
            id: galleryComponent
            Flow {
                width: stage.width
                padding: 16
                spacing: 14
                property alias firstRow: revealedLeading
                property alias secondRow: revealedTrailing
                Repeater {
                    model: [[0.5, true, 2], [0.5, true, 0], [0.25, true, -1], [0, false, 2], [0.8, true, 1]]
                    ItemStatusImage {
                        required property var modelData
                        width: 90
                        item: harness.audiobook("gallery-" + modelData[2], "Gallery")
                        progress: modelData[0]
                        started: modelData[1]
                        downloadStatus: modelData[2]
                    }
                }
                Column {
                    spacing: 8
                    Row { spacing: 8; Text { text: "downloaded"; color: Theme.text } DownloadIndicator { downloadStatus: 2 } }
                    Row { spacing: 8; Text { text: "working"; color: Theme.text } DownloadIndicator { downloadStatus: 1 } }
                    Row { spacing: 8; Text { text: "none"; color: Theme.text } DownloadIndicator { downloadStatus: 0 } }
                }
                PlayButton { objectName: "galleryPlayButton"; width: 380; item: harness.audiobook("gallery-a", "Gallery") }
                PlayButton {
                    width: 380; item: harness.episode("gallery-e", "pod"); hasProgress: true; progress: 0.4; remainingTime: 2160
                    isCurrent: true; isPlaying: true
                }
                PlayButton { width: 380; item: harness.audiobook("gallery-b", "Gallery"); hasProgress: true; progress: 0.7; remainingTime: 950; isCurrent: true }
                SwipeActionsRow {
                    id: revealedLeading
                    width: 380; height: 56
                    item: harness.audiobook("gallery-r1", "Gallery")
                    Text { x: 16; anchors.verticalCenter: parent.verticalCenter; text: "Swiped from the leading edge"; color: Theme.text }
                }
                SwipeActionsRow {
                    id: revealedTrailing
                    width: 380; height: 56
                    item: harness.audiobook("gallery-r2", "Gallery"); downloadStatus: 2; finished: true
                    Text { x: 16; anchors.verticalCenter: parent.verticalCenter; text: "Swiped from the trailing edge"; color: Theme.text }
                }
                Repeater {
                    model: [["#e8d9b5", true, false], ["#27324a", false, false], [Theme.surface, undefined, true]]
                    Rectangle {
                        required property var modelData
                        width: 250; height: 56; radius: 8
                        color: modelData[0]
                        Row {
                            anchors.centerIn: parent
                            spacing: 10
                            CustomBackButton { visible: true; isLight: modelData[1]; navigationBarVisible: modelData[2] }
                            FullscreenToolbarButton { symbolName: "arrow.down"; isLight: modelData[1]; navigationBarVisible: modelData[2] }
                            FullscreenToolbarButton { busy: true; isLight: modelData[1]; navigationBarVisible: modelData[2] }
                            ToolbarProgressButton { isLight: modelData[1]; navigationBarVisible: modelData[2] }
                        }
                    }
                }
                ToolbarProgressButton { display: AbstractButton.TextBesideIcon; finished: true }
                Description {
                    width: 380
                    description: "<h2>About this book</h2><p>A <b>quiet</b> story of a lighthouse keeper, told over one long winter. "
                        + "More at <a href=\"https://example.org/lantern\">example.org</a>.</p><ul><li>Unabridged</li><li>Read by the author</li></ul>"
                }
                Description { width: 380; description: undefined }
            }
        }

        // Side by side, the components each show their own state: every one inside the window and
        // clear of the others, the play buttons' labels inside their grounds, the swiped rows'
        // actions revealed, the toast's message over them.
        function test_zz_gallery() {
            const gallery = createTemporaryObject(galleryComponent, stage)
            gallery.firstRow.offset = gallery.firstRow.buttonWidth
            gallery.secondRow.offset = -gallery.secondRow.buttonWidth
            const message = qsTrId("toast.download.failed").arg("\u201cLantern\u201d")
            toast.show(message)
            wait(400)
            const parts = []
            for (let i = 0; i < gallery.children.length; ++i) {
                const part = gallery.children[i]
                if (!part.visible || part.width === 0 || part instanceof Repeater)
                    continue
                const at = part.mapToItem(stage, 0, 0)
                verify(at.x >= 0 && at.x + part.width <= stage.width && at.y + part.height <= stage.height,
                       "part " + i + " outside the window at " + at.x + ", " + at.y)
                for (const other of parts)
                    verify(at.x >= other.x + other.width || other.x >= at.x + part.width
                           || at.y >= other.y + other.height || other.y >= at.y + part.height, "part " + i + " overlaps another")
                parts.push({ x: at.x, y: at.y, width: part.width, height: part.height })
            }
            verify(parts.length >= 15, parts.length + " parts")
            for (let i = 0; i < gallery.children.length; ++i) {
                const button = gallery.children[i]
                if (button.labelImage === undefined)
                    continue
                const left = button.contentItem.mapToItem(button.background, 0, 0).x
                verify(left >= 16 && button.background.width - left - button.contentItem.width >= 16, "play button label at " + left)
                verify(button.contentItem.implicitWidth <= button.contentItem.width, button.text)
            }
            compare(child(gallery, "galleryPlayButton").text, qsTrId("listen"))
            verify(child(gallery.firstRow, "leadingActionButton").visible)
            compare(child(gallery.firstRow, "leadingActionButton").width, gallery.firstRow.buttonWidth)
            verify(child(gallery.secondRow, "trailingActionButton").visible)
            compare(child(gallery.secondRow, "trailingActionButton").width, gallery.secondRow.buttonWidth)
            verify(toast.shown)
            compare(toast.message, message)
            shoot("components-gallery")
        }
    }
}
