import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Hearthlark

// The context menu of an audiobook row or cover (a right click, a long press, the Menu key): a
// preview (cover with its marks, title, author, narrator) over the entries: open the audiobook's
// page, its author's and its series' pages, mark it finished or reset it, download it or remove
// its download. The author's id is looked up each time the menu opens; until it is known the
// author entry waits (disabled). One menu serves a whole list: everything it shows and does is of
// the audiobook it was opened for, looked up by that audiobook's id.
Popup {
    id: root
    objectName: "audiobookContextMenu"
    property QtObject pages
    property var stack
    // An ItemHandle of the audiobook the menu is open for.
    property var audiobook
    readonly property alias lookup: lookup
    readonly property int count: repeater.count

    function openFor(audiobook, x, y) {
        // A right click reaches both a row and its cover: the menu opens once.
        if (visible && root.audiobook && root.audiobook.id === audiobook.id)
            return
        root.audiobook = audiobook
        itemState.item = audiobook
        lookup.lookUp(audiobook)
        root.x = x
        root.y = y
        open()
    }
    function itemAt(index) { return repeater.itemAt(index) }

    readonly property var entries: {
        const book = root.audiobook
        if (!book)
            return []
        const list = [{ "action": "open", "text": qsTrId("audiobook.view"), "symbol": "book" }]
        if (book.hasAuthor && (lookup.hasAuthorId || lookup.running))
            list.push({ "action": "author", "text": qsTrId("author.view"), "symbol": "person", "detail": book.author,
                        "enabled": lookup.hasAuthorId })
        if (book.seriesId.length > 0)
            list.push({ "action": "series", "text": qsTrId("series.view"), "symbol": "text.justify.leading",
                        "detail": book.seriesName.length > 0 ? book.seriesName : book.audiobookSeriesName })
        list.push({ "divider": true })
        list.push({ "action": "finished", "text": qsTrId(itemState.finished ? "progress.reset" : "progress.complete"),
                    "symbol": itemState.finished ? "minus" : "checkmark" })
        if (itemState.downloadStatus > 0)
            list.push({ "action": "remove", "text": qsTrId("download.remove"), "symbol": "trash" })
        else if (itemState.downloadStatus === 0)
            list.push({ "action": "download", "text": qsTrId("download"), "symbol": "arrow.down" })
        return list
    }
    function run(action) {
        const book = root.audiobook
        close()
        if (action === "open")
            pages.openAudiobook(stack, book)
        else if (action === "author" && lookup.hasAuthorId)
            pages.openAuthorId(stack, lookup.authorId)
        else if (action === "series")
            pages.openSeriesId(stack, book.seriesId)
        else if (action === "finished")
            ItemActions.setFinished(book, !itemState.finished)
        else if (action === "remove")
            ItemActions.removeDownload(book)
        else if (action === "download")
            ItemActions.download(book)
    }

    // Set when the menu opens.
    ItemState { id: itemState }
    AudiobookAuthorLookup { id: lookup }

    modal: false
    focus: true
    margins: 8
    padding: 6
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle {
        color: Theme.surface
        border.color: Theme.separator
        radius: 10
    }

    contentItem: Column {
        width: 280
        spacing: 4
        RowLayout {
            objectName: "audiobookPreview"
            width: parent.width
            spacing: 10
            AudiobookCover {
                Layout.preferredWidth: 64
                Layout.preferredHeight: 64
                Layout.alignment: Qt.AlignTop
                Layout.margins: 4
                item: root.audiobook
                progress: itemState.progress
                started: itemState.started
                downloadStatus: itemState.downloadStatus
            }
            Column {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 4
                spacing: 2
                Text {
                    objectName: "previewTitle"
                    width: parent.width
                    text: root.audiobook ? root.audiobook.name : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.family: Theme.serifHeadline.family
                    font.pixelSize: Theme.headline.pixelSize
                    font.weight: Font.DemiBold
                    color: Theme.text
                }
                Text {
                    objectName: "previewAuthor"
                    width: parent.width
                    visible: root.audiobook ? root.audiobook.hasAuthor : false
                    text: root.audiobook ? root.audiobook.author : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Theme.subheadline
                    color: Theme.secondaryText
                }
                Text {
                    objectName: "previewNarrator"
                    width: parent.width
                    visible: root.audiobook ? root.audiobook.hasNarrator : false
                    text: root.audiobook ? root.audiobook.narrator : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Theme.subheadline
                    color: Theme.secondaryText
                    opacity: 0.7
                }
            }
        }
        Rectangle {
            width: parent.width
            height: 1
            color: Theme.separator
        }
        Repeater {
            id: repeater
            model: root.entries
            delegate: ItemDelegate {
                id: entry
                required property var modelData
                required property int index
                readonly property bool divider: modelData.divider === true
                readonly property string actionName: divider ? "" : modelData.action
                objectName: "audiobookContextEntry-" + (divider ? "divider" + index : actionName)
                width: 280
                height: divider ? 9 : implicitHeight
                enabled: !divider && modelData.enabled !== false
                focusPolicy: Qt.StrongFocus
                Accessible.name: divider ? "" : modelData.text
                contentItem: RowLayout {
                    visible: !entry.divider
                    spacing: 10
                    Symbol {
                        Layout.alignment: Qt.AlignVCenter
                        symbolName: entry.divider ? "" : entry.modelData.symbol
                        color: entry.actionName === "remove" ? Theme.error : Theme.text
                        sourceSize.width: 18
                        sourceSize.height: 18
                        opacity: entry.enabled ? 1 : 0.4
                    }
                    Column {
                        Layout.fillWidth: true
                        Text {
                            width: parent.width
                            text: entry.divider ? "" : entry.modelData.text
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: Theme.body
                            color: entry.actionName === "remove" ? Theme.error : Theme.text
                            opacity: entry.enabled ? 1 : 0.4
                        }
                        Text {
                            width: parent.width
                            visible: text.length > 0
                            text: !entry.divider && entry.modelData.detail ? entry.modelData.detail : ""
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: Theme.caption
                            color: Theme.secondaryText
                        }
                    }
                }
                background: Rectangle {
                    color: entry.divider ? "transparent" : (entry.down || entry.hovered || entry.visualFocus ? Theme.separator : "transparent")
                    radius: 6
                    Rectangle {
                        visible: entry.divider
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        height: 1
                        color: Theme.separator
                    }
                }
                onClicked: root.run(actionName)
            }
        }
    }
}
