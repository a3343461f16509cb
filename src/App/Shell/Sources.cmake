# The app shell: root flow, login, session import, library root and library switching, the
# application delegate and the window's desktop side (icon, Ctrl+Q, raising) (the program's main.cpp, the window's entry AppMain.cpp and the termination
# handler are listed in ../CMakeLists.txt).
hl_add_cpp_files(
  Shell/AppDelegate.h Shell/AppDelegate.cpp
  Shell/AppWindow.h Shell/AppWindow.cpp
  Shell/LibraryRoot.h Shell/LibraryRoot.cpp
  Shell/LibraryListModel.h Shell/LibraryListModel.cpp
  Shell/LibrarySwitcher.h Shell/LibrarySwitcher.cpp
  Shell/LoginFlow.h Shell/LoginFlow.cpp
  Shell/RootFlow.h Shell/RootFlow.cpp
  Shell/SessionImport.h Shell/SessionImport.cpp
  Shell/WindowGeometry.h Shell/WindowGeometry.cpp
)
hl_add_qml_files(
  Shell/Main.qml
  Shell/ContentView.qml
  Shell/FormField.qml
  Shell/LoginView.qml
  Shell/SessionsImportView.qml
  Shell/LibraryView.qml
  Shell/LibrarySelectorModifier.qml
)
hl_add_icons(
  Shell/icons/Logo.svg
  Shell/icons/bookmark.circle.fill.svg
)
