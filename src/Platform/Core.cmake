target_sources(HearthlarkPlatform PRIVATE
  CredentialStore.h CredentialStore.cpp
  Localization.h Localization.cpp
  Log.h Log.cpp
  Parallel.h Parallel.cpp
  MainThread.h
  NotificationCenter.h NotificationCenter.cpp
  Redaction.h Redaction.cpp
  ReplyChecks.h ReplyChecks.cpp
  SafeRedirects.h SafeRedirects.cpp
  UserDefaults.h UserDefaults.cpp
)

# The string tables: each translations/hearthlark_<lang>.ts is compiled by lrelease into a .qm
# file and served from the resource folder ":/i18n", and installed in share/hearthlark/translations.
file(GLOB HEARTHLARK_TS_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/translations/hearthlark_*.ts)
set(HEARTHLARK_QM_FILES)
foreach(ts ${HEARTHLARK_TS_FILES})
  get_filename_component(name ${ts} NAME_WE)
  set(qm ${CMAKE_CURRENT_BINARY_DIR}/i18n/${name}.qm)
  add_custom_command(OUTPUT ${qm}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/i18n
    COMMAND ${HEARTHLARK_LRELEASE} -silent -idbased ${ts} -qm ${qm}
    DEPENDS ${ts}
    COMMENT "Compiling string table ${name}"
    VERBATIM)
  list(APPEND HEARTHLARK_QM_FILES ${qm})
endforeach()
qt_add_resources(HearthlarkPlatform hearthlark_translations
  PREFIX /i18n
  BASE ${CMAKE_CURRENT_BINARY_DIR}/i18n
  FILES ${HEARTHLARK_QM_FILES})
# Installed beside the program too, where the string tables are looked for first.
install(FILES ${HEARTHLARK_QM_FILES} DESTINATION ${HEARTHLARK_TRANSLATIONS_INSTALL_DIR})
