# Filled by the audio stand-ins.
