# The podcast library screens: the library's root screen (a stand-in until its tabs are built) and
# the episode row.
hl_add_qml_files(
  Podcasts/PodcastLibraryView.qml
  Podcasts/EpisodeRow.qml
)
