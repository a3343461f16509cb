target_sources(HearthlarkPlatform PRIVATE
  AppInfo.h AppInfo.cpp
  CredentialStore.h CredentialStore.cpp
  Log.h Log.cpp
  NotificationCenter.h NotificationCenter.cpp
  Redaction.h Redaction.cpp
  UserDefaults.h UserDefaults.cpp
)
