# The podcast library screens: the library's root screen with its home, latest episodes and
# library tabs, the podcast page with its header and toolbar, the podcast loader, all episodes,
# the episode rows, and the episode filter and sort choices.
hl_add_cpp_files(
  Podcasts/EpisodeFilterSortMenu.h Podcasts/EpisodeFilterSortMenu.cpp
  Podcasts/PodcastItems.h
  Podcasts/PodcastLibraryTabs.h Podcasts/PodcastLibraryTabs.cpp
  Podcasts/PodcastPageController.h Podcasts/PodcastPageController.cpp
  Podcasts/AllEpisodesController.h Podcasts/AllEpisodesController.cpp
  Podcasts/PodcastContextMenuModel.h Podcasts/PodcastContextMenuModel.cpp
)
hl_add_qml_files(
  Podcasts/PodcastLibraryView.qml
  Podcasts/PodcastLibraryViewListenNowView.qml
  Podcasts/PodcastLibraryViewLatestEpisodesView.qml
  Podcasts/PodcastLibraryViewLibraryView.qml
  Podcasts/PodcastView.qml
  Podcasts/PodcastViewHeader.qml
  Podcasts/PodcastViewToolbarModifier.qml
  Podcasts/PodcastLoadView.qml
  Podcasts/AllEpisodesView.qml
  Podcasts/EpisodeFilterSortMenuButton.qml
  Podcasts/EpisodeView.qml
  Podcasts/EpisodeViewHeader.qml
  Podcasts/EpisodeViewToolbarModifier.qml
  Podcasts/EpisodeDateAndLength.qml
  Podcasts/PreviewMenu.qml
  Podcasts/ContextMenuTrigger.qml
  Podcasts/EpisodeContextMenu.qml
  Podcasts/PodcastContextMenu.qml
  Podcasts/PodcastPages.qml
  Podcasts/PodcastRow.qml
  Podcasts/EpisodePlayButton.qml
  Podcasts/EpisodeRow.qml
  Podcasts/EpisodeIndependentRow.qml
  Podcasts/EpisodesListRow.qml
  Podcasts/EpisodesLatestList.qml
  Podcasts/EpisodesTable.qml
  Podcasts/EpisodeTableContainer.qml
  Podcasts/EpisodeFeatured.qml
  Podcasts/EpisodeFeaturedRow.qml
  Podcasts/PodcastCover.qml
  Podcasts/PodcastsGrid.qml
  Podcasts/PodcastsRow.qml
  Podcasts/PodcastsRowContainer.qml
)
hl_add_icons(
  Podcasts/icons/chevron.down.svg
  Podcasts/icons/clock.svg
  Podcasts/icons/e.square.fill.svg
  Podcasts/icons/number.svg
  Podcasts/icons/tray.full.svg
)
