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
    }

    Component {
        id: settingsPage
        SettingsPage {
            onBack: stack.pop()
        }
    }

    Component {
        id: overview
        Flickable {
            id: list
            objectName: "accountList"
            contentWidth: width
            contentHeight: sections.implicitHeight + 2 * Theme.padding
            clip: true

            ColumnLayout {
                id: sections
                x: Theme.padding
                y: Theme.padding
                width: list.width - 2 * Theme.padding
                spacing: 22

                ListSection {
                    Layout.fillWidth: true
                    header: qsTrId("account.user")
                    footer: qsTrId("account.logout.disclaimer")
                    Text {
                        objectName: "username"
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

                ListSection {
                    objectName: "downloadsSection"
                    Layout.fillWidth: true
                    header: qsTrId("account.downloads")
                    Component.onCompleted: root.model.loadDownloadStatus()
                    Text {
                        objectName: "downloadsEmpty"
                        Layout.fillWidth: true
                        Layout.margins: 12
                        Layout.leftMargin: Theme.padding
                        visible: root.model.downloadsEmpty
                        text: qsTrId("accounts.downloads.empty")
                        textFormat: Text.PlainText
                        font: Theme.body
                        color: Theme.secondaryText
                    }
                    Repeater {
                        model: root.model.downloads
                        DeleteSwipeRow {
                            required property var modelData
                            objectName: "download-" + modelData.id
                            Layout.fillWidth: true
                            row: RowLayout {
                                width: parent ? parent.width : 0
                                height: implicitHeight + 12
                                spacing: 10
                                ItemImage {
                                    Layout.leftMargin: Theme.padding
                                    Layout.preferredWidth: 55
                                    image: modelData.image
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 2
                                    Text {
                                        Layout.fillWidth: true
                                        text: modelData.name
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                        font.family: modelData.kind === "audiobook" ? Theme.serifHeadline.family : Theme.body.family
                                        font.pixelSize: Theme.body.pixelSize
                                        color: Theme.text
                                    }
                                    Text {
                                        Layout.fillWidth: true
                                        visible: modelData.author.length > 0
                                        text: modelData.author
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
                                    visible: modelData.busy
                                    running: visible
                                }
                                Text {
                                    objectName: "downloadStatus"
                                    Layout.rightMargin: Theme.padding
                                    visible: !modelData.busy
                                    text: modelData.status
                                    font.pixelSize: Theme.subheadline.pixelSize
                                    font.family: "DejaVu Sans Mono"
                                    color: Theme.secondaryText
                                }
                            }
                            onDeleteRequested: root.model.deleteDownload(modelData.kind, modelData.id)
                        }
                    }
                }

                ListSection {
                    Layout.fillWidth: true
                    header: qsTrId("account.server")
                    Text {
                        objectName: "serverText"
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
