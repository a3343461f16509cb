# The now-playing screens: the mini player bar, the full-screen player and its menus, the chapter
# lists.
hl_add_cpp_files(
  NowPlaying/ChapterSheetModel.h NowPlaying/ChapterSheetModel.cpp
  NowPlaying/NowPlayingBarModel.h NowPlaying/NowPlayingBarModel.cpp
  NowPlaying/NowPlayingControlsModel.h NowPlaying/NowPlayingControlsModel.cpp
  NowPlaying/SleepTimerMenuModel.h NowPlaying/SleepTimerMenuModel.cpp
)
hl_add_qml_files(
  NowPlaying/NowPlayingBar.qml
  NowPlaying/NowPlayingSheet.qml
  NowPlaying/NowPlayingTitle.qml
  NowPlaying/NowPlayingControls.qml
  NowPlaying/SleepTimerButton.qml
  NowPlaying/PlaybackSpeedSelector.qml
  NowPlaying/ChapterSheet.qml
  NowPlaying/ChaptersView.qml
)
hl_add_icons(
  NowPlaying/icons/gobackward.svg
  NowPlaying/icons/goforward.svg
  NowPlaying/icons/list.dash.svg
  NowPlaying/icons/minus.svg
  NowPlaying/icons/moon.stars.svg
  NowPlaying/icons/moon.zzz.svg
  NowPlaying/icons/pause.fill.svg
  NowPlaying/icons/play.fill.svg
  NowPlaying/icons/plus.svg
)
