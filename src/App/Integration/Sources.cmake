# The voice assistant's play-media service on the session bus and the --play-media command.
hl_add_cpp_files(
  Integration/PlayMediaCommand.h Integration/PlayMediaCommand.cpp
  Integration/PlayMediaIntentHandler.h Integration/PlayMediaIntentHandler.cpp Integration/PlayMediaServices.cpp
  Integration/VoiceAssistantService.h Integration/VoiceAssistantService.cpp
)
