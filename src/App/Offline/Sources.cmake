# Offline mode and the account sheet, with the app's own settings page.
hl_add_cpp_files(
  Offline/AccountSheetModel.h Offline/AccountSheetModel.cpp
  Offline/AppSettings.h Offline/AppSettings.cpp
  Offline/DownloadOverviewModel.h Offline/DownloadOverviewModel.cpp
  Offline/OfflineMode.h Offline/OfflineMode.cpp
)
hl_add_qml_files(
  Offline/OfflineView.qml
  Offline/AccountSheet.qml
  Offline/AccountSheetToolbarModifier.qml
  Offline/SettingsPage.qml
)
hl_add_icons(
  Offline/icons/server.rack.svg
)
