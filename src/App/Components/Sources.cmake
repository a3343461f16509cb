# Shared QML pieces and their small C++ helpers.
hl_add_cpp_files(
  Components/Appearance.h Components/Appearance.cpp
  Components/CoverImages.h Components/CoverImages.cpp
  Components/FilterSortSupport.h Components/FilterSortSupport.cpp
  Components/NameOrder.h Components/NameOrder.cpp
)
# The live state of listed items and of one item, and the player as the singleton Player.
hl_add_cpp_files(
  Components/LiveItemStates.h Components/LiveItemStates.cpp
  Components/ItemState.h Components/ItemState.cpp
  Components/PlayerSingleton.h
)
set_source_files_properties(Components/Theme.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
hl_add_qml_files(
  Components/Theme.qml
  Components/Symbol.qml
  Components/SymbolButton.qml
  Components/LargeButton.qml
  Components/PlayNowButton.qml
  Components/RowTitle.qml
  Components/LoadingView.qml
  Components/ErrorView.qml
  Components/ItemImage.qml
  Components/ActionMenu.qml
  Components/DragSlider.qml
  Components/Sheet.qml
  Components/ListButton.qml
  Components/ListSection.qml
  Components/DeleteSwipeRow.qml
)
hl_add_icons(
  Components/icons/book.svg
  Components/icons/network.svg
  Components/icons/network.slash.svg
  Components/icons/play.svg
  Components/icons/trash.fill.svg
  Components/icons/waveform.svg
  Components/icons/xmark.svg
  Components/icons/xmark.circle.svg
)
