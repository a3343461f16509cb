import QtQuick
import QtTest
import Hearthlark

Rectangle {
    id: stage
    width: 420
    height: 760
    color: Theme.background

    Component { id: loginViewComponent; LoginView { anchors.fill: parent } }
    Component { id: contentViewComponent; ContentView { anchors.fill: parent } }
    Component { id: libraryViewComponent; LibraryView { anchors.fill: parent } }
    Component { id: placeholdersComponent
        Row {
            anchors.fill: parent
            LoadingView { width: 210; height: 760 }
            ErrorView { width: 210; height: 760 }
        }
    }

    TestCase {
        id: test
        name: "Screens"
        when: windowShown

        function shoot(item, name) {
            const path = harness.screenshotPath(name)
            if (path.length === 0)
                return
            wait(50) // let the indicators and fonts settle
            grabImage(item.Window.contentItem).save(path)
            verify(harness.fileExists(path), "screenshot " + path)
        }

        function child(parent, name) {
            const found = findChild(parent, name)
            verify(found !== null, "no " + name)
            return found
        }

        // Menu entries live in the menu's own list, not among its children.
        function menuItem(menu, name) {
            const item = findChild(menu.contentItem, name)
            verify(item !== null, "no menu entry " + name)
            return item
        }

        function init() {
            harness.failLibraries(false)
            harness.failImport(false)
            harness.delayImport(0)
            harness.forgetLastActiveLibrary()
        }

        function test_placeholdersShowTheirTexts() {
            const view = createTemporaryObject(placeholdersComponent, stage)
            // The keys come from the string table, not as bare keys.
            compare(qsTrId("loading"), "Loading…")
            compare(qsTrId("error.unavailable.title"), "Not available")
            verify(!child(view, "retryButton").visible, "ErrorView offers no retry by default")
        }

        function test_signIn() {
            const view = createTemporaryObject(loginViewComponent, stage)
            const signedIn = createTemporaryObject(signalSpy, test, { target: view, signalName: "signedIn" })
            shoot(view, "01-login-welcome")

            mouseClick(child(view, "loginButton"))
            tryCompare(view.model, "loginSheetPresented", true)
            // The sheet starts in its first field.
            tryCompare(child(view, "serverField"), "activeFocus", true)

            // An unreachable server: the error shows under the form, the address stays.
            view.model.server = harness.closedServerUrl
            mouseClick(child(view, "nextButton"))
            tryCompare(view.model, "loginFlowStateName", "server", 10000)
            compare(view.model.loginErrorName, "server")
            tryCompare(child(view, "loginError"), "text", qsTrId("login.error.server"))
            verify(child(view, "loginError").text.indexOf("did not answer") >= 0)
            shoot(view, "02-login-unreachable")

            // A server whose certificate this system does not trust: said as such, not as a
            // server that did not answer.
            view.model.server = harness.untrustedServerUrl
            mouseClick(child(view, "nextButton"))
            tryCompare(view.model, "loginErrorName", "certificate", 10000)
            compare(view.model.loginFlowStateName, "server")
            tryCompare(child(view, "loginError"), "text", qsTrId("error.certificate.text"))
            verify(child(view, "loginError").text.indexOf("certificate") >= 0)
            compare(harness.untrustedRequests(), 0)
            shoot(view, "02b-login-untrusted-certificate")

            // An address that is not http or https goes nowhere.
            view.model.server = "file:///etc/passwd"
            mouseClick(child(view, "nextButton"))
            compare(view.model.loginErrorName, "url")

            // The return key in the server field does what "login.next" does.
            view.model.server = harness.serverUrl
            const serverField = child(view, "serverField")
            compare(serverField.text, harness.serverUrl)
            serverField.accepted()
            tryCompare(view.model, "loginFlowStateName", "credentials", 10000)
            compare(view.model.loginErrorName, "")
            tryCompare(child(view, "usernameField"), "activeFocus", true)

            // Back to the server step and on again, with the address pasted with a line break.
            mouseClick(child(view, "loginBackButton"))
            compare(view.model.loginFlowStateName, "server")
            tryCompare(serverField, "activeFocus", true)
            view.model.server = harness.serverUrl + "\n"
            serverField.accepted()
            tryCompare(view.model, "loginFlowStateName", "credentials", 10000)
            compare(serverField.text, harness.serverUrl)
            shoot(view, "03a-login-credentials")

            view.model.username = "demo"
            view.model.password = "wrong"
            mouseClick(child(view, "nextButton"))
            tryCompare(view.model, "loginErrorName", "failed", 10000)
            compare(view.model.loginFlowStateName, "credentials")
            compare(child(view, "usernameField").text, "demo")
            compare(child(view, "passwordField").text, "wrong")
            shoot(view, "03-login-wrong-password")

            view.model.password = "demo"
            mouseClick(child(view, "nextButton"))
            tryCompare(signedIn, "count", 1, 10000)
        }

        function test_importThenLibraryAndSwitching() {
            harness.signIn()
            harness.delayImport(400)
            const root = createTemporaryObject(contentViewComponent, stage, { flow: harness.makeRootFlow("sessionImport") })
            tryVerify(() => findChild(root, "sessionsImportView") !== null)
            shoot(root, "04-import")

            tryCompare(root.flow, "stepName", "library", 10000)
            tryVerify(() => findChild(root, "audiobookLibraryView") !== null, 10000)
            // The home tab of the audiobook library, with the demo library's rows.
            const home = child(root, "listenNowView")
            verify(home.visible)
            tryCompare(home.model, "loadState", ScreenController.Ready, 10000)
            compare(harness.lastActiveLibraryId(), "lib-audiobooks")
            shoot(root, "05-library")

            // Switch through the library menu.
            mouseClick(child(root, "librarySelector"))
            const selector = child(root, "librarySelector")
            const menu = selector.menu
            tryCompare(menu, "visible", true)
            shoot(root, "06-library-menu")
            const podcasts = menuItem(menu, "library-lib-podcasts")
            mouseClick(podcasts)
            tryVerify(() => findChild(root, "podcastLibraryView") !== null)
            compare(child(root, "podcastLibraryView").libraryName, "Podcasts")
            compare(harness.lastActiveLibraryId(), "lib-podcasts")
            shoot(root, "07-library-switched")

            // A new start goes straight into the podcast library.
            const again = createTemporaryObject(contentViewComponent, stage, { flow: harness.makeRootFlow("sessionImport") })
            tryVerify(() => findChild(again, "podcastLibraryView") !== null, 10000)
            again.visible = false
            again.destroy()

            // Offline from the menu (of the podcast library's screen), and back online through a
            // new import.
            const podcastSelector = child(root, "librarySelector")
            mouseClick(podcastSelector)
            tryCompare(podcastSelector.menu, "visible", true)
            mouseClick(menuItem(podcastSelector.menu, "offlineItem"))
            tryCompare(root.flow, "stepName", "offline")
            mouseClick(child(root, "onlineButton"))
            tryCompare(root.flow, "stepName", "library", 10000)
        }

        // A server with thousands of libraries: the menu makes the entries in view only (the menu
        // used to build one item per library, quadratically, and took seconds to go away).
        function test_libraryMenuOfThousandsOfLibraries() {
            const selector = createTemporaryObject(selectorComponent, stage, { libraries: harness.makeLibraryList(4000) })
            mouseClick(selector)
            tryCompare(selector.menu, "opened", true)
            const entries = selector.menu.contentItem
            compare(entries.count, 4000)
            verify(entries.contentItem.children.length < 60, "entries made: " + entries.contentItem.children.length)
            verify(entries.activeFocus)
            // The keyboard reaches the offline entry past the last library.
            entries.currentIndex = 3999
            keyClick(Qt.Key_Down)
            verify(child(entries.footerItem, "offlineItem").activeFocus)
            keyClick(Qt.Key_Escape)
            tryCompare(selector.menu, "visible", false)
        }

        function test_failedImportGoesOffline() {
            harness.signIn()
            harness.failImport(true)
            const root = createTemporaryObject(contentViewComponent, stage, { flow: harness.makeRootFlow("sessionImport") })
            tryCompare(root.flow, "stepName", "offline", 10000)
            verify(child(root, "offlineView").visible)
            // The server answered (it refused): there is no connection problem to tell.
            verify(!child(root, "offlineReason").visible)
        }

        function test_untrustedCertificateIsToldOffline() {
            harness.signInAt(harness.untrustedServerUrl)
            const root = createTemporaryObject(contentViewComponent, stage, { flow: harness.makeRootFlow("sessionImport") })
            tryCompare(root.flow, "stepName", "offline", 10000)
            const reason = child(root, "offlineReason")
            tryCompare(reason, "visible", true)
            compare(reason.text, qsTrId("failure.certificate"))
            verify(reason.text.indexOf("certificate") >= 0)
            compare(harness.untrustedRequests(), 0)
            shoot(root, "offline-untrusted-certificate")
        }

        function test_offlineButtonDuringImport() {
            harness.signIn()
            harness.delayImport(300)
            const root = createTemporaryObject(contentViewComponent, stage, { flow: harness.makeRootFlow("sessionImport") })
            tryVerify(() => findChild(root, "offlineButton") !== null)
            mouseClick(child(root, "offlineButton"))
            compare(root.flow.stepName, "offline")
            wait(500) // the import answers meanwhile
            compare(root.flow.stepName, "offline")
        }

        function test_failedLibrariesOfferRetry() {
            harness.signIn()
            harness.failLibraries(true)
            const view = createTemporaryObject(libraryViewComponent, stage)
            tryCompare(view.model, "loadState", ScreenController.Failed, 10000)
            const retry = child(view, "retryButton")
            verify(retry.visible)
            shoot(view, "08-library-failed")
            harness.failLibraries(false)
            mouseClick(retry)
            tryVerify(() => findChild(view, "audiobookLibraryView") !== null, 10000)
        }
    }

    Component { id: signalSpy; SignalSpy {} }
    Component { id: selectorComponent; LibrarySelectorModifier {} }
}
