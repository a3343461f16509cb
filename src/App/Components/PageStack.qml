import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// The page stack of one tab. Pages are pushed with the ids they show (openPage(component,
// { itemId: ... })) and destroyed when popped, with their controllers, so that a load still
// running for a popped page writes nothing. Back: the header's back button (PageHeader), a drag
// from the left edge, Escape, Alt+Left and the mouse's back button; only the stack on screen
// answers, and only once no sheet or full-screen player is open over it (BackNavigation).
// A page that opens on the stack on screen takes the focus at its first control; going back gives
// the focus back to the control that opened the page.
StackView {
    id: stack
    objectName: "pageStack"

    readonly property bool canGoBack: depth > 1
    // The item that had the focus as each page above the first opened.
    property var focusBeforePages: []
    property int settledDepth: 0

    onCurrentItemChanged: Qt.callLater(settleFocus)
    function settleFocus() {
        const opened = depth > settledDepth
        const before = focusBeforePages.slice(0, Math.max(0, depth - 1))
        if (opened && depth > 1)
            before[depth - 2] = Window.activeFocusItem
        const back = !opened && depth < settledDepth ? focusBeforePages[depth - 1] : null
        focusBeforePages = before
        settledDepth = depth
        if (!visible || !currentItem)
            return
        if (back)
            DesktopInput.returnFocus(back, currentItem)
        else
            DesktopInput.focusFirstControl(currentItem)
    }

    function openPage(page, properties) {
        return push(page, properties === undefined ? {} : properties)
    }
    function goBack() {
        if (depth > 1)
            pop()
    }

    Connections {
        target: BackNavigation
        function onPageBackRequested() {
            if (stack.visible)
                stack.goBack()
        }
    }
    // A sheet or a menu that is open takes Escape first.
    Shortcut {
        sequence: "Escape"
        enabled: stack.visible && stack.canGoBack
        onActivated: stack.goBack()
    }

    // The drag from the left edge: the page follows the pointer and goes when let go far enough
    // to the right, else it slides back.
    Item {
        objectName: "backSwipeEdge"
        z: 10
        width: 16
        height: parent.height
        enabled: stack.canGoBack && !stack.busy
        DragHandler {
            id: backSwipe
            target: null
            yAxis.enabled: false
            onTranslationChanged: {
                if (active && stack.currentItem)
                    stack.currentItem.x = Math.max(0, translation.x)
            }
            onActiveChanged: {
                if (active || !stack.currentItem)
                    return
                if (stack.currentItem.x > Math.min(120, stack.width / 3))
                    stack.goBack()
                else
                    slideBack.restart()
            }
        }
        NumberAnimation {
            id: slideBack
            target: stack.currentItem
            property: "x"
            to: 0
            duration: 150
            easing.type: Easing.OutCubic
        }
    }

    pushEnter: Transition {
        XAnimator { from: stack.width; to: 0; duration: 250; easing.type: Easing.OutCubic }
    }
    pushExit: Transition {
        XAnimator { from: 0; to: -stack.width / 4; duration: 250; easing.type: Easing.OutCubic }
    }
    popEnter: Transition {
        XAnimator { from: -stack.width / 4; to: 0; duration: 250; easing.type: Easing.OutCubic }
    }
    // From wherever a drag left the page.
    popExit: Transition {
        XAnimator { to: stack.width; duration: 250; easing.type: Easing.OutCubic }
    }
}
