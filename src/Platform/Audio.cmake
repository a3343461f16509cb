# Audio output (the queue player in front of its libmpv engine), audio session, now-playing
# information and remote commands over MPRIS, and the desktop kept from idling while it plays.
target_sources(HearthlarkPlatform PRIVATE
  AudioSession.h AudioSession.cpp
  IdleInhibitor.h IdleInhibitor.cpp
  MprisService.h MprisService.cpp
  NowPlayingCenter.h NowPlayingCenter.cpp
  QueuePlayer.h QueuePlayer.cpp QueuePlayerEngine.h
  RemoteCommandCenter.h RemoteCommandCenter.cpp
)

# The queue player's engine over libmpv, a module of its own beside the program: libmpv brings
# nearly two hundred libraries, which the process loads only once something is played. The
# module links Qt Core and libmpv alone (QueuePlayerEngine.h is all it shares with us) and
# exports nothing but its plugin entry.
add_library(hearthlark-audio MODULE QueuePlayerEngine.h QueuePlayerMpv.h QueuePlayerMpv.cpp)
target_include_directories(hearthlark-audio PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/..)
target_link_libraries(hearthlark-audio PRIVATE Qt6::Core PkgConfig::MPV)
target_link_options(hearthlark-audio PRIVATE -Wl,--no-undefined)
set_target_properties(hearthlark-audio PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
add_dependencies(HearthlarkPlatform hearthlark-audio)
install(TARGETS hearthlark-audio LIBRARY DESTINATION ${HEARTHLARK_MODULE_INSTALL_DIR})
# Programs of the build that run from other folders (tests, benchmarks) link this to find the
# module where the build puts it; the installed program never holds a build path.
add_library(HearthlarkBuildTreeAudioModule INTERFACE)
target_sources(HearthlarkBuildTreeAudioModule INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/BuildTreeAudioModule.cpp)
target_compile_definitions(HearthlarkBuildTreeAudioModule INTERFACE
  HEARTHLARK_AUDIO_MODULE_DIR="$<TARGET_FILE_DIR:hearthlark-audio>")
