# The podcast library screens: the library's root screen (a stand-in until its tabs are built), the
# episode row, and the episode filter and sort choices.
hl_add_cpp_files(
  Podcasts/EpisodeFilterSortMenu.h Podcasts/EpisodeFilterSortMenu.cpp
)
hl_add_qml_files(
  Podcasts/PodcastLibraryView.qml
  Podcasts/EpisodeRow.qml
)
hl_add_icons(
  Podcasts/icons/clock.svg
  Podcasts/icons/tray.full.svg
)
