import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Hearthlark

// The login step: a welcome screen with one button that opens the sign-in sheet.
Item {
    id: root
    objectName: "loginView"
    signal signedIn()
    property LoginFlow model: LoginFlow {}

    function focusForm() {
        if (sheet.opened && form.visible && form.item)
            form.item.focusFirstField()
    }

    Connections {
        target: root.model
        function onSignedIn() { root.signedIn() }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        Item { Layout.fillHeight: true }
        Image {
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 50
            source: Theme.symbol("Logo")
            sourceSize.width: 100
            sourceSize.height: 100
            fillMode: Image.PreserveAspectFit
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: qsTrId("login.welcome")
            Accessible.role: Accessible.Heading
            Accessible.name: text
            font: Theme.serifHeadline
            color: Theme.text
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: root.width - 2 * Theme.padding
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: qsTrId("login.text")
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            font: Theme.subheadline
            color: Theme.secondaryText
        }
        LargeButton {
            objectName: "loginButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: Theme.padding
            text: qsTrId("login.promt")
            onClicked: root.model.toggleLoginSheet()
        }
        Item { Layout.fillHeight: true }
    }

    // The sign-in sheet. Closing it keeps the step, the fields and the error.
    Popup {
        id: sheet
        objectName: "loginSheet"
        parent: root
        y: Math.round(root.height * 0.08)
        width: root.width
        height: root.height - y
        modal: true
        dim: true
        focus: true
        padding: 0
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        visible: root.model.loginSheetPresented
        onOpened: {
            BackNavigation.layerOpened(sheet)
            root.focusForm()
        }
        onClosed: {
            BackNavigation.layerClosed(sheet)
            root.model.loginSheetPresented = false
        }
        background: Rectangle {
            color: Theme.background
            radius: 12
        }

        // Both stay built, so the fields keep their state while a step is being tried.
        Item {
            anchors.fill: parent
            Loader {
                anchors.fill: parent
                sourceComponent: loadingContent
                visible: root.model.loading
            }
            Loader {
                id: form
                anchors.fill: parent
                sourceComponent: formContent
                visible: !root.model.loading
                // Each step starts in its first field, also after a failed try.
                onVisibleChanged: if (visible) Qt.callLater(root.focusForm)
            }
        }
    }

    Component {
        id: loadingContent
        Item {
            objectName: "loginLoading"
            Column {
                anchors.centerIn: parent
                spacing: 8
                padding: Theme.padding
                BusyIndicator {
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: true
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTrId("login.loading")
                    font: Theme.caption
                    color: Theme.secondaryText
                }
            }
        }
    }

    Component {
        id: formContent
        ColumnLayout {
            id: form
            objectName: "loginForm"
            spacing: 8
            readonly property bool credentials: root.model.loginFlowStateName === "credentials"

            onCredentialsChanged: Qt.callLater(root.focusForm)

            function focusFirstField() {
                (credentials ? usernameField : serverField).forceActiveFocus()
            }

            // Back to the server step, for another address.
            ToolButton {
                id: backButton
                objectName: "loginBackButton"
                visible: form.credentials
                Layout.topMargin: 8
                Layout.leftMargin: 4
                text: qsTrId("navigation.back")
                contentItem: Row {
                    spacing: 2
                    Symbol {
                        anchors.verticalCenter: parent.verticalCenter
                        symbolName: "chevron.left"
                        color: Theme.accent
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: backButton.text
                        font: Theme.body
                        color: Theme.accent
                    }
                }
                background: FocusRing { control: backButton; inset: 0 }
                onClicked: root.model.back()
            }
            Text {
                Layout.fillWidth: true
                Layout.topMargin: form.credentials ? 0 : 24
                Layout.leftMargin: Theme.padding
                text: qsTrId("login.title")
                font.pixelSize: Theme.caption.pixelSize
                font.capitalization: Font.AllUppercase
                color: Theme.secondaryText
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.leftMargin: Theme.padding
                Layout.rightMargin: Theme.padding
                implicitHeight: fields.implicitHeight + 2 * 8
                radius: 10
                color: Theme.surface
                ColumnLayout {
                    id: fields
                    anchors.fill: parent
                    anchors.margins: 8
                    spacing: 6
                    FormField {
                        id: serverField
                        objectName: "serverField"
                        visible: !form.credentials
                        Layout.fillWidth: true
                        placeholderText: qsTrId("login.server")
                        text: root.model.server
                        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                        onTextEdited: root.model.server = text
                        onAccepted: root.model.next()
                    }
                    FormField {
                        id: usernameField
                        objectName: "usernameField"
                        visible: form.credentials
                        Layout.fillWidth: true
                        placeholderText: qsTrId("login.username")
                        text: root.model.username
                        onTextEdited: root.model.username = text
                        onAccepted: root.model.next()
                    }
                    FormField {
                        objectName: "passwordField"
                        visible: form.credentials
                        Layout.fillWidth: true
                        placeholderText: qsTrId("login.password")
                        echoMode: TextInput.Password
                        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
                        text: root.model.password
                        onTextEdited: root.model.password = text
                        onAccepted: root.model.next()
                    }
                    Button {
                        id: nextButton
                        objectName: "nextButton"
                        Layout.fillWidth: true
                        flat: true
                        text: qsTrId("login.next")
                        contentItem: Text {
                            text: nextButton.text
                            font: Theme.headline
                            color: Theme.accent
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        background: FocusRing { control: nextButton; inset: 0 }
                        onClicked: root.model.next()
                    }
                }
            }
            Text {
                objectName: "loginError"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: text.length === 0
                Layout.fillWidth: true
                Layout.leftMargin: Theme.padding
                Layout.rightMargin: Theme.padding
                wrapMode: Text.WordWrap
                text: root.model.loginErrorKey.length > 0 ? qsTrId(root.model.loginErrorKey) : ""
                font: Theme.caption
                color: Theme.error
            }
            Item { Layout.fillHeight: true }
        }
    }
}
