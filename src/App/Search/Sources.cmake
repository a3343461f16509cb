# The search screen. Its C++ goes to hl_add_cpp_files(...), its QML files to
# hl_add_qml_files(...) and its icons to hl_add_icons(...), as in the other folders.
hl_add_icons(
  Search/icons/magnifyingglass.svg
)
