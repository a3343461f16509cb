# Defaults, notifications, credentials, logging, redaction, string table, app information.
hl_add_test(NAME tst_userdefaults SOURCES tst_userdefaults.cpp)
hl_add_test(NAME tst_notificationcenter SOURCES tst_notificationcenter.cpp)
hl_add_test(NAME tst_credentialstore SOURCES tst_credentialstore.cpp)
hl_add_test(NAME tst_platformsupport SOURCES tst_platformsupport.cpp)
target_compile_definitions(tst_platformsupport PRIVATE HEARTHLARK_TEST_VERSION="${PROJECT_VERSION}")
