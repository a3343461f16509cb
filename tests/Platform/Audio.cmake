# The audio stand-ins at their real edges: libmpv with the null output, playerctl and dbus-send
# on the tests' private session bus.
hl_add_test(NAME tst_queueplayer SOURCES Audio/tst_queueplayer.cpp LIBS Qt6::Network TIMEOUT 90)
hl_add_test(NAME tst_mpris SOURCES Audio/tst_mpris.cpp LIBS Qt6::DBus TIMEOUT 60)
hl_add_test(NAME tst_audiocontrols SOURCES Audio/tst_audiocontrols.cpp)
# The desktop kept from idling while playing, against a screen saver and a portal on the tests' bus.
hl_add_test(NAME tst_idleinhibitor SOURCES Audio/tst_idleinhibitor.cpp LIBS Qt6::DBus)
