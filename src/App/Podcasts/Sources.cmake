# The podcast library screens: the library's root screen with its home, latest episodes and
# library tabs, the podcast page with its header and toolbar, the podcast loader, all episodes,
# the episode rows, and the episode filter and sort choices.
hl_add_cpp_files(
  Podcasts/EpisodeFilterSortMenu.h Podcasts/EpisodeFilterSortMenu.cpp
  Podcasts/PodcastItems.h
  Podcasts/PodcastLibraryTabs.h Podcasts/PodcastLibraryTabs.cpp
  Podcasts/PodcastPageController.h Podcasts/PodcastPageController.cpp
  Podcasts/AllEpisodesController.h Podcasts/AllEpisodesController.cpp
)
hl_add_qml_files(
  Podcasts/PodcastLibraryView.qml
  Podcasts/EpisodeRow.qml
)
hl_add_icons(
  Podcasts/icons/clock.svg
  Podcasts/icons/tray.full.svg
)
