# The voice assistant's play-media service on the session bus and the application object that
# keeps the app to one process per session. (The requests' D-Bus forms and the --play-media
# command are a library of their own, HearthlarkPlayMediaBus, in ../CMakeLists.txt.)
hl_add_cpp_files(
  Integration/AppActivation.h Integration/AppActivation.cpp
  Integration/PlayMediaIntentHandler.h Integration/PlayMediaIntentHandler.cpp Integration/PlayMediaServices.cpp
  Integration/VoiceAssistantService.h Integration/VoiceAssistantService.cpp
)
