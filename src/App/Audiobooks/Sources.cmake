# The audiobook library screens: the library's root with its home, series and library tabs and
# their controllers, the filter, sort and display choices, audiobook rows, covers, lists, grids and
# home rows, series tiles, grids and rows, author rows and avatars, and the pages they lead to.
hl_add_cpp_files(
  Audiobooks/AudiobooksFilterSort.h Audiobooks/AudiobooksFilterSort.cpp
  Audiobooks/ListenNowModel.h Audiobooks/ListenNowModel.cpp
  Audiobooks/AllAudiobooksModel.h Audiobooks/AllAudiobooksModel.cpp
  Audiobooks/SeriesTabModel.h Audiobooks/SeriesTabModel.cpp
  Audiobooks/AudiobookRowText.h Audiobooks/AudiobookRowText.cpp
  Audiobooks/AudiobookPageLoads.h Audiobooks/AudiobookPageLoads.cpp
  Audiobooks/AuthorSeriesPages.h Audiobooks/AuthorSeriesPages.cpp
)
hl_add_qml_files(
  Audiobooks/AudiobookLibraryView.qml
  Audiobooks/AudiobookPages.qml
  Audiobooks/ListenNowView.qml
  Audiobooks/SeriesTabView.qml
  Audiobooks/AllAudiobooksView.qml
  Audiobooks/AudiobookCover.qml
  Audiobooks/AudiobookRow.qml
  Audiobooks/AudiobooksList.qml
  Audiobooks/AudiobookGrid.qml
  Audiobooks/AudiobooksRow.qml
  Audiobooks/AudiobooksRowContainer.qml
  Audiobooks/AudiobooksRowContainerGridView.qml
  Audiobooks/SeriesCover.qml
  Audiobooks/SeriesGrid.qml
  Audiobooks/SeriesRow.qml
  Audiobooks/RoundImage.qml
  Audiobooks/AuthorAvatar.qml
  Audiobooks/AuthorRow.qml
  Audiobooks/AuthorListRow.qml
  Audiobooks/AuthorsRow.qml
  Audiobooks/AuthorTitleRow.qml
  Audiobooks/PageDivider.qml
  Audiobooks/AudiobookView.qml
  Audiobooks/AudiobookViewHeader.qml
  Audiobooks/AudiobookViewToolbar.qml
  Audiobooks/AudiobookContextMenu.qml
  Audiobooks/AudiobookListPageContent.qml
  Audiobooks/AuthorView.qml
  Audiobooks/AuthorViewHeader.qml
  Audiobooks/AuthorLoadView.qml
  Audiobooks/AuthorsView.qml
  Audiobooks/SeriesView.qml
  Audiobooks/SeriesViewHeader.qml
  Audiobooks/SeriesLoadView.qml
  Audiobooks/UnavailablePage.qml
  Audiobooks/LoadedPageContent.qml
)
hl_add_icons(
  Audiobooks/icons/bookmark.fill.svg
  Audiobooks/icons/books.vertical.fill.svg
  Audiobooks/icons/book.fill.svg
  Audiobooks/icons/person.fill.svg
  Audiobooks/icons/chevron.right.circle.fill.svg
  Audiobooks/icons/chevron.right.circle.svg
  Audiobooks/icons/ellipsis.svg
  Audiobooks/icons/person.svg
  Audiobooks/icons/text.justify.leading.svg
  Audiobooks/icons/a.square.fill.svg
)
