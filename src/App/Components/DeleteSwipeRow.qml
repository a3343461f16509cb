import QtQuick
import QtQuick.Controls.Basic

// A list row that can be swiped from the trailing edge to reveal a destructive "trash.fill"
// button; swiping all the way deletes, as does a tap on the revealed button, and the Delete key
// while the row has the focus (Tab stops at it). The row's own content is `row`.
SwipeDelegate {
    id: control
    property alias row: holder.data
    signal deleteRequested()

    width: parent ? parent.width : implicitWidth
    padding: 0
    focusPolicy: Qt.StrongFocus
    Keys.onDeletePressed: deleteRequested()
    implicitHeight: holder.childrenRect.height
    background: Rectangle { color: Theme.surface }

    contentItem: Item {
        id: holder
        implicitHeight: childrenRect.height
    }

    swipe.right: Rectangle {
        objectName: "deleteAction"
        Accessible.role: Accessible.Button
        Accessible.name: qsTrId("delete")
        height: control.height
        // As wide as the row: swiping it open all the way is the full swipe.
        width: control.width
        anchors.right: parent.right
        color: Theme.error
        Symbol {
            anchors.right: parent.right
            anchors.rightMargin: 26
            anchors.verticalCenter: parent.verticalCenter
            symbolName: "trash.fill"
            color: Theme.textOnAccent
        }
        TapHandler {
            onTapped: {
                control.swipe.close()
                control.deleteRequested()
            }
        }
    }
    FocusRing { control: control; inset: 1 }

    swipe.onCompleted: {
        control.swipe.close()
        control.deleteRequested()
    }
}
