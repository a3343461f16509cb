import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// The speed control: a tap steps the rate by a quarter (after 2 comes 0.25); a long press or a
// right click opens the menu of the eight rates.
AbstractButton {
    id: root
    objectName: "playbackSpeedSelector"
    property PlaybackSpeedModel model: PlaybackSpeedModel {}
    readonly property alias menu: menu

    implicitWidth: Math.max(55, face.implicitWidth)
    implicitHeight: 30
    onClicked: model.step()
    onPressAndHold: menu.open()

    contentItem: Text {
        id: face
        objectName: "speedFace"
        text: root.model.faceText
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 20
        font.bold: true
        color: Theme.secondaryText
    }
    background: Item {}

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: menu.open()
    }

    ActionMenu {
        id: menu
        objectName: "speedMenu"
        entryPrefix: "speedEntry"
        entries: root.model.entries
        onChosen: index => root.model.choose(index)
    }
}
