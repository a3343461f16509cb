# The audiobook library screens: the library's root screen (a stand-in until its tabs are built)
# and the audiobook row.
hl_add_qml_files(
  Audiobooks/AudiobookLibraryView.qml
  Audiobooks/AudiobookRow.qml
)
