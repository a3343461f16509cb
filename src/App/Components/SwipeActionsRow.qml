import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// A list row of an audiobook or an episode with two swipe actions, dragged with a finger or the
// mouse alike. From the leading edge: mark the item finished ("checkmark") or, when it is,
// reset its progress ("minus", red). From the trailing edge: download it ("arrow.down", green)
// or remove its download ("trash", red); nothing while its download runs. A short drag reveals
// the action's button; a full swipe (past half the row) runs the edge's action at once.
//
// From the keyboard (and with a right click), the row's menu lists the same actions:
// Menu or Shift+F10 opens it. A page with a context menu of its own sets `ownMenu` to false and
// lists `leadingAction` and `trailingAction` in its menu instead (runAction() runs one); the right
// click and the keys then ask for that menu (contextMenuRequested, at a point of the row).
FocusScope {
    id: root
    // An ItemHandle of an audiobook or an episode.
    property var item
    // The item's live state.
    property bool finished: false
    property int downloadStatus: -1
    property bool ownMenu: true
    default property alias content: surface.data

    signal contextMenuRequested(point position)

    // Where the row stands: 0 closed, > 0 the leading action shown, < 0 the trailing one.
    property real offset: 0
    readonly property real buttonWidth: 74
    readonly property bool open: offset !== 0

    readonly property var leadingAction: item && item.isPlayable ? {
        "edge": "leading",
        "symbol": finished ? "minus" : "checkmark",
        "text": qsTrId(finished ? "progress.reset" : "progress.complete"),
        "background": Theme.separator,
        "tint": finished ? Theme.error : Theme.accent
    } : null
    readonly property var trailingAction: !item || !item.isPlayable ? null
        : downloadStatus === 0 ? {
            "edge": "trailing",
            "symbol": "arrow.down",
            "text": qsTrId("download"),
            "background": Theme.green,
            "tint": Theme.textOnAccent
        } : downloadStatus === 2 ? {
            "edge": "trailing",
            "symbol": "trash",
            "text": qsTrId("download.remove"),
            "background": Theme.separator,
            "tint": Theme.error
        } : null
    readonly property var actions: [leadingAction, trailingAction].filter(action => action !== null)

    // Runs the action of an edge ("leading" or "trailing") as it stands now.
    function runAction(edge) {
        close()
        if (edge === "leading" && leadingAction) {
            ItemActions.setFinished(item, !finished)
        } else if (edge === "trailing" && trailingAction) {
            if (downloadStatus === 0)
                ItemActions.download(item)
            else if (downloadStatus === 2)
                ItemActions.removeDownload(item)
        }
    }
    function close() { settle.to = 0; settle.restart() }
    function openMenu(x, y) {
        if (actions.length === 0)
            return
        // Made on its first use: a list makes many rows and opens few menus.
        if (!menu)
            menu = menuComponent.createObject(root)
        menu.entries = actions.map(action => ({ "text": action.text, "symbol": action.symbol }))
        menu.x = Math.max(0, Math.min(x, root.width - 220))
        menu.y = y
        menu.open()
    }

    implicitWidth: surface.childrenRect.width
    implicitHeight: surface.childrenRect.height
    clip: true
    activeFocusOnTab: true
    Accessible.role: Accessible.ListItem
    Accessible.name: item ? item.name : ""

    // A change of the item or of what its actions are closes a revealed button.
    onItemChanged: offset = 0
    onTrailingActionChanged: if (offset < 0) offset = 0

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            if (root.ownMenu)
                openMenu(Theme.padding, root.height / 2)
            else
                root.contextMenuRequested(Qt.point(Theme.padding, root.height / 2))
            event.accepted = true
        } else if (event.key === Qt.Key_Escape && root.open) {
            close()
            event.accepted = true
        }
    }

    // The revealed buttons, under the row's content.
    Rectangle {
        objectName: "leadingActionButton"
        visible: root.offset > 0 && root.leadingAction !== null
        anchors.left: parent.left
        width: Math.max(0, root.offset)
        height: root.height
        color: root.leadingAction ? root.leadingAction.background : "transparent"
        Accessible.role: Accessible.Button
        Accessible.name: root.leadingAction ? root.leadingAction.text : ""
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            // The symbol stays beside the content's edge, as the button grows.
            x: Math.max((root.buttonWidth - width) / 2, parent.width - root.buttonWidth + (root.buttonWidth - width) / 2)
            symbolName: root.leadingAction ? root.leadingAction.symbol : ""
            color: root.leadingAction ? root.leadingAction.tint : Theme.text
        }
        TapHandler { onTapped: root.runAction("leading") }
    }
    Rectangle {
        objectName: "trailingActionButton"
        visible: root.offset < 0 && root.trailingAction !== null
        anchors.right: parent.right
        width: Math.max(0, -root.offset)
        height: root.height
        color: root.trailingAction ? root.trailingAction.background : "transparent"
        Accessible.role: Accessible.Button
        Accessible.name: root.trailingAction ? root.trailingAction.text : ""
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            x: Math.min((root.buttonWidth - width) / 2, (parent.width - width) / 2)
            symbolName: root.trailingAction ? root.trailingAction.symbol : ""
            color: root.trailingAction ? root.trailingAction.tint : Theme.text
        }
        TapHandler { onTapped: root.runAction("trailing") }
    }

    Rectangle {
        id: surface
        objectName: "swipeSurface"
        x: root.offset
        width: root.width
        height: root.height
        color: Theme.surface

        // A tap on the content of a revealed row closes it and does nothing else.
        TapHandler {
            enabled: root.open && !drag.active && !settle.running
            onTapped: root.close()
        }
    }

    DragHandler {
        id: drag
        target: null
        xAxis.enabled: true
        yAxis.enabled: false
        acceptedButtons: Qt.LeftButton
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchScreen | PointerDevice.TouchPad | PointerDevice.Stylus
        property real startOffset: 0
        onActiveChanged: {
            if (active) {
                settle.stop()
                startOffset = root.offset
                return
            }
            const width = root.width
            if (root.offset > width / 2 && root.leadingAction) {
                root.runAction("leading")
            } else if (root.offset < -width / 2 && root.trailingAction) {
                root.runAction("trailing")
            } else {
                const reveal = Math.abs(root.offset) > root.buttonWidth / 2
                settle.to = reveal ? (root.offset > 0 ? root.buttonWidth : -root.buttonWidth) : 0
                settle.restart()
            }
        }
        onTranslationChanged: {
            if (!active)
                return
            let value = startOffset + translation.x
            if (!root.leadingAction)
                value = Math.min(value, 0)
            if (!root.trailingAction)
                value = Math.max(value, 0)
            root.offset = Math.max(-root.width, Math.min(value, root.width))
        }
    }

    NumberAnimation {
        id: settle
        target: root
        property: "offset"
        duration: 180
        easing.type: Easing.OutCubic
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: eventPoint => {
            if (root.ownMenu)
                root.openMenu(eventPoint.position.x, eventPoint.position.y)
            else
                root.contextMenuRequested(eventPoint.position)
        }
    }

    property ActionMenu menu: null
    Component {
        id: menuComponent
        ActionMenu {
            objectName: "swipeActionsMenu"
            // Keyboard focus moves into the menu: Tab walks its entries, Escape closes it.
            focus: true
            entryPrefix: "swipeMenuEntry"
            onChosen: index => root.runAction(root.actions[index].edge)
        }
    }

    FocusRing {
        shown: root.activeFocus
        inset: 1
        radius: 3
    }
}
