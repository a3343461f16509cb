# The search screen of both kinds of library: the search field, and the hits in four sections
# (audiobooks, podcasts, series, authors) that open their pages.
hl_add_cpp_files(
  Search/SearchController.h Search/SearchController.cpp
)
hl_add_qml_files(
  Search/SearchView.qml
  Search/SearchSection.qml
  Search/SearchHit.qml
)
hl_add_icons(
  Search/icons/magnifyingglass.svg
)
