# The audiobook library screens: the library's root screen (its tabs stand in for their screens),
# the audiobook row, and the filter, sort and display choices.
hl_add_cpp_files(
  Audiobooks/AudiobooksFilterSort.h Audiobooks/AudiobooksFilterSort.cpp
)
hl_add_qml_files(
  Audiobooks/AudiobookLibraryView.qml
  Audiobooks/AudiobookRow.qml
)
hl_add_icons(
  Audiobooks/icons/bookmark.fill.svg
  Audiobooks/icons/books.vertical.fill.svg
  Audiobooks/icons/book.fill.svg
)
