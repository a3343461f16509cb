import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// The speed control: a tap (or Return or Space) steps the rate by a quarter (after 2 comes 0.25);
// a long press, a right click, the Menu key, Shift+F10 or Alt+Down opens the menu of the eight
// rates.
AbstractButton {
    id: root
    objectName: "playbackSpeedSelector"
    property PlaybackSpeedModel model: PlaybackSpeedModel {}
    readonly property alias menu: menu

    implicitWidth: Math.max(55, face.implicitWidth)
    implicitHeight: 30
    focusPolicy: Qt.StrongFocus
    Accessible.name: qsTrId("playback.speed %@").arg(model.faceText)
    onClicked: model.step()
    onPressAndHold: menu.open()
    Keys.onPressed: event => {
        const shift = (event.modifiers & Qt.ShiftModifier) !== 0
        const alt = (event.modifiers & Qt.AltModifier) !== 0
        if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && shift) || (event.key === Qt.Key_Down && alt)) {
            menu.open()
            event.accepted = true
        }
    }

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
    background: Item {
        FocusRing { control: root; inset: -4 }
    }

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
