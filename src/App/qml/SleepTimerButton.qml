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
    onClicked: {
        model.buildMenu()
        menu.popup()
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
    background: Item {}

    Menu {
        id: menu
        objectName: "sleepTimerMenu"
        Instantiator {
            model: root.model.entries
            delegate: MenuItem {
                required property var modelData
                required property int index
                objectName: "sleepEntry" + index
                enabled: !modelData.divider
                text: modelData.divider ? "" : modelData.text
                height: modelData.divider ? 9 : implicitHeight
                icon.source: modelData.symbol ? Theme.symbol(modelData.symbol) : ""
                icon.color: Theme.text
                onTriggered: root.model.trigger(index)
                Rectangle {
                    visible: parent.modelData.divider
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    height: 1
                    color: Theme.separator
                }
            }
            onObjectAdded: (index, object) => menu.insertItem(index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }
    }
}
