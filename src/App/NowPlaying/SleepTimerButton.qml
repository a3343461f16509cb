import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// The sleep-timer control: the moon while no timer runs, else the time left. A tap opens the
// menu, built at that moment from the time left and the player's active chapter.
AbstractButton {
    id: root
    objectName: "sleepTimerButton"
    property SleepTimerMenuModel model: SleepTimerMenuModel {}
    readonly property alias menu: menu

    implicitWidth: 55
    implicitHeight: 30
    focusPolicy: Qt.StrongFocus
    Accessible.name: model.running ? qsTrId("sleep.timer.running %@").arg(model.faceText) : qsTrId("sleep.timer")
    onClicked: {
        model.buildMenu()
        menu.open()
    }

    contentItem: Item {
        Symbol {
            anchors.centerIn: parent
            visible: !root.model.running
            symbolName: "moon.zzz"
            color: Theme.secondaryText
            sourceSize.width: 22
            sourceSize.height: 22
        }
        Text {
            objectName: "sleepTimerFace"
            anchors.centerIn: parent
            visible: root.model.running
            text: root.model.faceText
            font.pixelSize: 20
            font.bold: true
            color: Theme.secondaryText
        }
    }
    background: Item {
        FocusRing { control: root; inset: -4 }
    }

    ActionMenu {
        id: menu
        objectName: "sleepTimerMenu"
        entryPrefix: "sleepEntry"
        entries: root.model.entries
        onChosen: index => root.model.trigger(index)
    }
}
