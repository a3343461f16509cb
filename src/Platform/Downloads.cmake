# Filled by the download session stand-in.
