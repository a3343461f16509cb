# Shared QML pieces and their small C++ helpers.
hl_add_cpp_files(
  Components/Appearance.h Components/Appearance.cpp
  Components/DesktopInput.h Components/DesktopInput.cpp
  Components/CoverImages.h Components/CoverImages.cpp
  Components/FilterSortSupport.h Components/FilterSortSupport.cpp
  Components/NameOrder.h Components/NameOrder.cpp
  Components/SymbolImages.h Components/SymbolImages.cpp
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
  Components/SymbolLabel.qml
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
  Components/ListScrollBar.qml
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

# The item status overlay, play button, download indicator, swipe actions, progress button, the
# description with its HTML text, the chrome of full-screen headers, and the item actions behind
# them with their message toast.
hl_add_cpp_files(
  Components/Durations.h
  Components/HeaderChrome.h Components/HeaderChrome.cpp
  Components/ItemActions.h Components/ItemActions.cpp
  Components/RichText.h Components/RichText.cpp
)
hl_add_qml_files(
  Components/StatusOverlay.qml
  Components/ItemStatusImage.qml
  Components/ReverseMask.qml
  Components/DownloadIndicator.qml
  Components/WaveformSymbol.qml
  Components/PlayButton.qml
  Components/SwipeActionsRow.qml
  Components/FullscreenToolbarModifier.qml
  Components/FullscreenToolbarButton.qml
  Components/ToolbarProgressButton.qml
  Components/CustomBackButton.qml
  Components/GeometryRectangle.qml
  Components/HTMLTextView.qml
  Components/Description.qml
  Components/Toast.qml
)
hl_add_icons(
  Components/icons/arrow.down.svg
  Components/icons/arrow.down.circle.fill.svg
  Components/icons/checkmark.svg
  Components/icons/chevron.left.svg
  Components/icons/trash.svg
)

# The colour of a cover, for headers drawn in it: the analyser and the object that runs it off the
# main thread.
hl_add_cpp_files(
  Components/ImageColorAnalyser.h Components/ImageColorAnalyser.cpp
  Components/CoverColor.h Components/CoverColor.cpp
)

# Screens: the controllers' base, what a screen shows in place of its content, page stacks and tabs,
# the way back, the room kept for the mini player bar and the window's width.
hl_add_cpp_files(
  Components/BackNavigation.h Components/BackNavigation.cpp
  Components/ScreenController.h Components/ScreenController.cpp
  Components/FailureTexts.h Components/FailureTexts.cpp
)
# The titled rows of the home tabs, and the filter-and-sort menu with its symbols.
hl_add_cpp_files(
  Components/HomeRowsModel.h Components/HomeRowsModel.cpp
)
hl_add_qml_files(
  Components/FilterSortMenu.qml
)
hl_add_icons(
  Components/icons/arrow.up.arrow.down.circle.fill.svg
  Components/icons/list.bullet.svg
  Components/icons/square.grid.2x2.svg
)
hl_add_qml_files(
  Components/FocusRing.qml
  Components/EmptyView.qml
  Components/ScreenStatus.qml
  Components/PageHeader.qml
  Components/PageStack.qml
  Components/LibraryTab.qml
  Components/LibraryTabView.qml
)
hl_add_icons(
  Components/icons/tray.svg
)
