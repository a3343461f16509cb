import QtQuick
import Hearthlark

// An HTML description from the server as selectable text in the body font and the text colour:
// its paragraphs, lists and links (RichText.fromHtml: nothing in it can load or run anything).
// A web link opens in the desktop's browser on a click; with the keyboard, Tab and Shift+Tab walk
// the links while the text has focus and Enter or Space opens the one marked. The view is as high
// as its text at its width.
TextEdit {
    id: root
    property string html

    // The links of the text in order, and the one marked from the keyboard (-1: none).
    readonly property var links: RichText.linksOf(html)
    property int focusedLink: -1

    objectName: "htmlText"
    readOnly: true
    selectByMouse: true
    persistentSelection: false
    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.RichText
    font: Theme.body
    color: Theme.text
    selectionColor: Theme.accent
    selectedTextColor: Theme.textOnAccent
    text: RichText.fromHtml(html, Theme.accent, focusedLink, Qt.tint(Theme.background, Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.25)))
    activeFocusOnTab: true
    Accessible.role: Accessible.StaticText
    Accessible.name: RichText.plainText(html)

    onHtmlChanged: focusedLink = -1
    onActiveFocusChanged: if (!activeFocus) focusedLink = -1
    onLinkActivated: link => RichText.openLink(link)

    Keys.onTabPressed: event => {
        if (focusedLink + 1 < links.length) {
            focusedLink += 1
            event.accepted = true
        } else {
            focusedLink = -1
            event.accepted = false
        }
    }
    Keys.onBacktabPressed: event => {
        if (focusedLink > 0) {
            focusedLink -= 1
            event.accepted = true
        } else {
            focusedLink = -1
            event.accepted = false
        }
    }
    Keys.onPressed: event => {
        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space)
                && focusedLink >= 0 && focusedLink < links.length) {
            RichText.openLink(links[focusedLink])
            event.accepted = true
        }
    }

    HoverHandler {
        cursorShape: root.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.IBeamCursor
    }
    FocusRing {
        shown: root.activeFocus && root.focusedLink < 0
        inset: -3
        radius: 5
    }
}
