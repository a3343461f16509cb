# The audiobook library screens: the library's root screen (a stand-in until its tabs are built),
# the audiobook row, and the filter, sort and display choices.
hl_add_cpp_files(
  Audiobooks/AudiobooksFilterSort.h Audiobooks/AudiobooksFilterSort.cpp
)
hl_add_qml_files(
  Audiobooks/AudiobookLibraryView.qml
  Audiobooks/AudiobookRow.qml
)
