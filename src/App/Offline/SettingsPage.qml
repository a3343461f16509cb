import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Hearthlark

// The app's settings, opened from the account sheet: skip intervals and the switches kept in the
// user defaults. Changes are stored at once; the player and the screens follow them.
Item {
    id: root
    objectName: "settingsPage"
    property AppSettings settings: AppSettings {}
    signal back()

    function secondsText(seconds) {
        return seconds + " " + qsTrId("seconds.short")
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ToolBar {
            Layout.fillWidth: true
            background: Rectangle { color: Theme.background }
            RowLayout {
                anchors.fill: parent
                ToolButton {
                    id: backButton
                    objectName: "settingsBackButton"
                    text: qsTrId("navigation.back")
                    font: Theme.body
                    contentItem: Text {
                        text: parent.text
                        font: parent.font
                        color: Theme.accent
                        leftPadding: Theme.padding - 6
                    }
                    background: Item {
                        FocusRing { control: backButton; inset: 0 }
                    }
                    onClicked: root.back()
                }
                Text {
                    Layout.fillWidth: true
                    text: qsTrId("settings.title")
                    textFormat: Text.PlainText
                    font: Theme.headline
                    color: Theme.text
                }
            }
        }

        Flickable {
            id: list
            Layout.fillWidth: true
            Layout.fillHeight: true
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
                    header: qsTrId("settings.playback")
                    Repeater {
                        model: [
                            { key: "skipForwardsInterval", label: "settings.skipForwardsInterval" },
                            { key: "skipBackwardsInterval", label: "settings.skipBackwardsInterval" }
                        ]
                        RowLayout {
                            required property var modelData
                            Layout.fillWidth: true
                            Layout.leftMargin: Theme.padding
                            Layout.rightMargin: Theme.padding
                            Layout.topMargin: 6
                            Layout.bottomMargin: 6
                            Text {
                                Layout.fillWidth: true
                                text: qsTrId(modelData.label)
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font: Theme.body
                                color: Theme.text
                            }
                            ComboBox {
                                id: choice
                                objectName: modelData.key
                                model: root.settings.skipIntervalChoices
                                displayText: root.secondsText(currentValue)
                                currentIndex: model.indexOf(root.settings[modelData.key])
                                Accessible.name: qsTrId(modelData.label)
                                onActivated: index => root.settings[modelData.key] = model[index]
                                // Every choice with its unit; the stored one in bold and marked.
                                delegate: ItemDelegate {
                                    id: choiceRow
                                    required property int index
                                    required property var modelData
                                    width: ListView.view ? ListView.view.width : implicitWidth
                                    text: root.secondsText(modelData)
                                    font.pixelSize: Theme.body.pixelSize
                                    font.weight: choice.currentIndex === index ? Font.DemiBold : Font.Normal
                                    highlighted: choice.highlightedIndex === index
                                    contentItem: Text {
                                        text: choiceRow.text
                                        font: choiceRow.font
                                        color: choiceRow.highlighted ? Theme.textOnAccent : Theme.text
                                        verticalAlignment: Text.AlignVCenter
                                    }
                                    background: Rectangle {
                                        color: choiceRow.highlighted ? Theme.accent : Theme.surface
                                    }
                                }
                            }
                        }
                    }
                    Repeater {
                        model: [
                            { key: "enableChapterTrack", label: "settings.enableChapterTrack" },
                            { key: "deleteFinishedDownloads", label: "settings.deleteFinishedDownloads" }
                        ]
                        delegate: settingSwitch
                    }
                }

                ListSection {
                    Layout.fillWidth: true
                    header: qsTrId("settings.home")
                    Repeater {
                        model: [
                            { key: "disableDiscoverRow", label: "settings.disableDiscoverRow" },
                            { key: "showAuthorsRow", label: "settings.showAuthorsRow" }
                        ]
                        delegate: settingSwitch
                    }
                }
            }
        }
    }

    Component {
        id: settingSwitch
        SwitchDelegate {
            id: settingRow
            required property var modelData
            objectName: modelData.key
            Layout.fillWidth: true
            // Tab stops at it (a delegate does not take the focus by itself).
            focusPolicy: Qt.StrongFocus
            leftPadding: Theme.padding
            rightPadding: Theme.padding
            text: qsTrId(modelData.label)
            font: Theme.body
            contentItem: Text {
                text: parent.text
                font: parent.font
                color: Theme.text
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
                rightPadding: parent.indicator.width + parent.spacing
            }
            background: Rectangle {
                color: settingRow.down ? Theme.separator : "transparent"
                FocusRing { control: settingRow; inset: 2 }
            }
            checked: root.settings[modelData.key]
            onToggled: root.settings[modelData.key] = checked
        }
    }
}
