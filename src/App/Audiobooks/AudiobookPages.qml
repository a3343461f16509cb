import QtQuick
import Hearthlark

// Where the audiobook library's screens lead, each page opened on the page stack of the tab it was
// opened from: the page of an audiobook, of a series and of an author (with the item in hand, or by
// the server's id alone through their loaders), the views that stand in for an author or a series
// that cannot be shown, the authors list, and the grid of all the audiobooks of a titled row.
// Every page reads the active library (`libraryId`) when one of its loads starts.
QtObject {
    id: audiobookPages
    property string libraryId

    property Component audiobookPage: Component { AudiobookView { pages: audiobookPages } }
    property Component seriesPage: Component { SeriesView { pages: audiobookPages } }
    property Component seriesLoadPage: Component { SeriesLoadView { pages: audiobookPages } }
    property Component authorPage: Component { AuthorView { pages: audiobookPages } }
    property Component authorLoadPage: Component { AuthorLoadView { pages: audiobookPages } }
    property Component authorsPage: Component { AuthorsView { pages: audiobookPages } }
    property Component unavailablePage: Component { UnavailablePage {} }
    property Component rowGridPage: Component { AudiobooksRowContainerGridView { pages: audiobookPages } }

    // `item` is the ItemHandle of what the page shows.
    function openAudiobook(stack, item) {
        return stack.openPage(audiobookPage, { itemId: item.id, item: item, title: item.name })
    }
    function openSeries(stack, item) {
        return stack.openPage(seriesPage, { itemId: item.id, item: item })
    }
    function openSeriesId(stack, seriesId) {
        return stack.openPage(seriesLoadPage, { itemId: seriesId })
    }
    function openSeriesUnavailable(stack) {
        return stack.openPage(unavailablePage, { title: qsTrId("error.unavailable.series"), symbol: "text.justify.leading" })
    }
    function openAuthor(stack, item) {
        return stack.openPage(authorPage, { itemId: item.id, item: item })
    }
    function openAuthorId(stack, authorId) {
        return stack.openPage(authorLoadPage, { itemId: authorId })
    }
    function openAuthorUnavailable(stack) {
        return stack.openPage(unavailablePage, { title: qsTrId("error.unavailable.author"), symbol: "person" })
    }
    function openAuthors(stack) {
        return stack.openPage(authorsPage)
    }
    // Every audiobook of a titled row (`items`: its item list model).
    function openRowGrid(stack, title, items) {
        return stack.openPage(rowGridPage, { title: title, audiobooks: items })
    }
}
