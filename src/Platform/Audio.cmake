# Audio output (libmpv queue player), audio session, now-playing information and remote commands
# over MPRIS.
target_sources(HearthlarkPlatform PRIVATE
  AudioSession.h AudioSession.cpp
  MprisService.h MprisService.cpp
  NowPlayingCenter.h NowPlayingCenter.cpp
  QueuePlayer.h QueuePlayer.cpp
  RemoteCommandCenter.h RemoteCommandCenter.cpp
)
target_link_libraries(HearthlarkPlatform PRIVATE PkgConfig::MPV)
