#pragma once

#include <QString>

namespace Platform {

// What the application bundle says about itself.
struct AppInfo {
    // The marketing version, e.g. "0.1.0".
    static QString version();
    // The build number.
    static QString build();
    // The application's own identifier, used for D-Bus names and folders.
    static QString identifier();

    // The application's information-list value of a key as text, "unknown" when the key is not
    // known or its value is empty. Known keys: "CFBundleShortVersionString" (the version) and
    // "CFBundleVersion" (the build number), "CFBundleIdentifier" (the identifier).
    static QString infoListText(const QString &key);
};

} // namespace Platform
