#pragma once

#include <QString>
#include <QStringList>

namespace Platform {

// What the application bundle says about itself.
struct AppInfo {
    // The marketing version, e.g. "0.1.0".
    static QString version();
    // The build number.
    static QString build();
    // The application's own identifier, used for D-Bus names and folders, and its reverse-DNS
    // application id on the desktop: the desktop entry's and the icon's name.
    static QString identifier();
    // The name people see: "Hearthlark" (window, media controls, mixer).
    static QString displayName();

    // The folders that may hold the program's modules (libhearthlark-app.so and
    // libhearthlark-audio.so), in the order they are looked in: the program's own folder (a build
    // tree), then the private library folder of an installed program, relative to the program's
    // folder (<prefix>/bin -> <prefix>/lib/.../hearthlark), so the installed tree may move.
    [[nodiscard]] static QStringList moduleFolders(const QString &programFolder);
    // Where an installed program's string tables lie: <prefix>/share/hearthlark/translations.
    [[nodiscard]] static QString installedTranslationsFolder(const QString &programFolder);

    // The application's information-list value of a key as text, "unknown" when the key is not
    // known or its value is empty. Known keys: "CFBundleShortVersionString" (the version) and
    // "CFBundleVersion" (the build number), "CFBundleIdentifier" (the identifier).
    static QString infoListText(const QString &key);
};

} // namespace Platform
