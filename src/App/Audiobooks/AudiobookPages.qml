import QtQuick
import Hearthlark

// Where the audiobook library's screens lead, each page opened on the page stack of the tab it was
// opened from: the page of an audiobook, of a series, of an author, the authors list, and the
// grid of all the audiobooks of a home row. The audiobook, series, author and authors pages are
// screens of their own (a series page starts in series order, ascending, with the stored display
// and filter; an author page with the four stored choices); until they are there, each opens as a
// page that names what it stands for.
QtObject {
    id: pages

    property Component audiobookPage: Component { PendingPage {} }
    property Component seriesPage: Component { PendingPage {} }
    property Component authorPage: Component { PendingPage {} }
    property Component authorsPage: Component { PendingPage { title: qsTrId("authors.title") } }
    property Component rowGridPage: Component { AudiobooksRowContainerGridView { pages: pages } }

    // `item` is the ItemHandle of what the page shows.
    function openAudiobook(stack, item) {
        return stack.openPage(audiobookPage, { itemId: item.id, item: item, title: item.name })
    }
    function openSeries(stack, item) {
        return stack.openPage(seriesPage, { itemId: item.id, item: item, title: item.name })
    }
    function openAuthor(stack, item) {
        return stack.openPage(authorPage, { itemId: item.id, item: item, title: item.name })
    }
    function openAuthors(stack) {
        return stack.openPage(authorsPage)
    }
    // Every audiobook of a titled row (`items`: its item list model).
    function openRowGrid(stack, title, items) {
        return stack.openPage(rowGridPage, { title: title, audiobooks: items })
    }
}
