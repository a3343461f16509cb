import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Hearthlark

// The account sheet: the signed-in user with the sign-out, the app's settings, deleting the
// progress cache and every download, the downloads with their completion counts (swipe a row to
// delete it), the server and the app's version. A new one is built each time the sheet opens.
Item {
    id: root
    objectName: "accountSheet"
    property AccountSheetModel model: AccountSheetModel {}

    StackView {
        id: stack
        objectName: "accountStack"
        anchors.fill: parent
        initialItem: overview
        // The settings page, and the overview back from it, take the focus at their first control.
        onCurrentItemChanged: if (depth > 0) Qt.callLater(() => DesktopInput.focusFirstControl(stack.currentItem))
    }

    Component {
        id: settingsPage
        SettingsPage {
            onBack: stack.pop()
        }
    }

    Component {
        id: overview
        ListView {
            id: list
            objectName: "accountList"
            clip: true
            reuseItems: true
            model: root.model.downloads
            bottomMargin: Theme.padding

            header: Item {
                width: ListView.view.width
                height: sections.implicitHeight + Theme.padding
                // Read, and walked by Tab, before the downloads below.
                Component.onCompleted: DesktopInput.tabFirst(this)
                ColumnLayout {
                    id: sections
                    x: Theme.padding
                    y: Theme.padding
                    width: parent.width - 2 * Theme.padding
                    spacing: 22

                    ListSection {
                        Layout.fillWidth: true
                        header: qsTrId("account.user")
                        footer: qsTrId("account.logout.disclaimer")
                        Text {
                            objectName: "username"
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            Layout.fillWidth: true
                            Layout.margins: 12
                            Layout.leftMargin: Theme.padding
                            visible: root.model.hasUsername
                            text: root.model.username
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: Theme.body
                            color: Theme.text
                        }
                        BusyIndicator {
                            objectName: "usernameSpinner"
                            Layout.alignment: Qt.AlignHCenter
                            Layout.preferredHeight: 36
                            Layout.preferredWidth: 36
                            visible: !root.model.hasUsername
                            running: visible
                            // Each time it comes on screen it asks for the name.
                            onVisibleChanged: if (visible) root.model.loadUsername()
                            Component.onCompleted: if (visible) root.model.loadUsername()
                        }
                        ListButton {
                            objectName: "logoutButton"
                            text: qsTrId("account.logout")
                            destructive: true
                            onClicked: root.model.logout()
                        }
                    }

                    ListSection {
                        Layout.fillWidth: true
                        ListButton {
                            objectName: "settingsButton"
                            text: qsTrId("account.settings")
                            onClicked: stack.push(settingsPage)
                        }
                        ListButton {
                            objectName: "deleteCacheButton"
                            text: qsTrId("account.delete.cache")
                            destructive: true
                            onClicked: root.model.deleteCache()
                        }
                        ListButton {
                            objectName: "deleteDownloadsButton"
                            text: qsTrId("account.delete.downloads")
                            destructive: true
                            onClicked: root.model.deleteDownloads()
                        }
                    }

                    // The downloads section: its header and the empty row here, its rows below.
                    ListSection {
                        objectName: "downloadsSection"
                        Layout.fillWidth: true
                        header: qsTrId("account.downloads")
                        visible: root.model.downloadsEmpty
                        Component.onCompleted: root.model.loadDownloadStatus()
                        Text {
                            objectName: "downloadsEmpty"
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            Layout.fillWidth: true
                            Layout.margins: 12
                            Layout.leftMargin: Theme.padding
                            visible: root.model.downloadsEmpty
                            text: qsTrId("accounts.downloads.empty")
                            textFormat: Text.PlainText
                            font: Theme.body
                            color: Theme.secondaryText
                        }
                    }
                    ListSection {
                        Layout.fillWidth: true
                        visible: !root.model.downloadsEmpty
                        header: qsTrId("account.downloads")
                    }
                }
            }

            delegate: DeleteSwipeRow {
                id: row
                required property var item
                required property string itemId
                required property string kind
                required property bool busy
                required property string statusText
                required property int index
                objectName: "download-" + itemId
                Accessible.name: item ? item.name : ""
                Accessible.description: busy ? "" : statusText
                x: Theme.padding
                width: ListView.view.width - 2 * Theme.padding
                background: Rectangle {
                    color: Theme.surface
                    radius: Theme.cornerRadius
                    Rectangle {
                        visible: row.index > 0
                        anchors.top: parent.top
                        width: parent.width
                        height: Theme.cornerRadius
                        color: Theme.surface
                    }
                    Rectangle {
                        visible: row.index < row.ListView.view.count - 1
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: Theme.cornerRadius
                        color: Theme.surface
                    }
                }
                // A row kept for reuse is hidden; reused, it shows its new item closed.
                ListView.onPooled: visible = false
                ListView.onReused: {
                    swipe.close()
                    visible = true
                }
                row: RowLayout {
                    width: parent ? parent.width : 0
                    height: implicitHeight + 12
                    spacing: 10
                    ItemImage {
                        Layout.leftMargin: Theme.padding
                        Layout.preferredWidth: 55
                        image: row.item.image
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            text: row.item.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.family: row.kind === "audiobook" ? Theme.serifHeadline.family : Theme.body.family
                            font.pixelSize: Theme.body.pixelSize
                            color: Theme.text
                        }
                        Text {
                            Layout.fillWidth: true
                            visible: row.item.hasAuthor
                            text: row.item.author
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: Theme.subheadline
                            color: Theme.secondaryText
                        }
                    }
                    BusyIndicator {
                        objectName: "downloadSpinner"
                        Layout.rightMargin: Theme.padding
                        Layout.preferredWidth: 28
                        Layout.preferredHeight: 28
                        visible: row.busy
                        running: visible
                    }
                    Text {
                        objectName: "downloadStatus"
                        Layout.rightMargin: Theme.padding
                        visible: !row.busy
                        text: row.statusText
                        font.pixelSize: Theme.subheadline.pixelSize
                        font.family: "DejaVu Sans Mono"
                        color: Theme.secondaryText
                    }
                }
                onDeleteRequested: root.model.deleteDownload(itemId)
            }

            footer: ColumnLayout {
                x: Theme.padding
                width: ListView.view.width - 2 * Theme.padding
                spacing: 22

                Item { Layout.preferredHeight: 0 }
                ListSection {
                    Layout.fillWidth: true
                    header: qsTrId("account.server")
                    Text {
                        objectName: "serverText"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Layout.fillWidth: true
                        Layout.margins: 12
                        Layout.leftMargin: Theme.padding
                        text: root.model.serverText
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        font: Theme.caption
                        color: Theme.secondaryText
                    }
                }

                ListSection {
                    Layout.fillWidth: true
                    Text {
                        objectName: "versionText"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Layout.fillWidth: true
                        Layout.margins: 12
                        Layout.leftMargin: Theme.padding
                        text: root.model.versionText
                        textFormat: Text.PlainText
                        font: Theme.caption
                        color: Theme.secondaryText
                    }
                }
            }
        }
    }
}
