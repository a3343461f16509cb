/*
 * Answers with build-time constants and fixed names, and derives the module and translation
 * folders from the program's own folder.
 */
#include "Platform/AppInfo.h"

#include <QDir>

namespace Platform {

QString AppInfo::version() { return QStringLiteral(HEARTHLARK_VERSION); }
QString AppInfo::build() { return QStringLiteral(HEARTHLARK_BUILD_NUMBER); }
QString AppInfo::identifier() { return QStringLiteral("io.qvb.hearthlark"); }
QString AppInfo::displayName() { return QStringLiteral("Hearthlark"); }

QStringList AppInfo::moduleFolders(const QString &programFolder)
{
    // cleanPath works on the text alone, so the folder need not exist: "/usr/bin" joined with
    // "../lib/x" becomes "/usr/lib/x".
    return {programFolder, QDir::cleanPath(programFolder + QLatin1Char('/') + QLatin1String(HEARTHLARK_MODULES_FROM_PROGRAM))};
}

QString AppInfo::installedTranslationsFolder(const QString &programFolder)
{
    return QDir::cleanPath(programFolder + QLatin1Char('/') + QLatin1String(HEARTHLARK_TRANSLATIONS_FROM_PROGRAM));
}

QString AppInfo::infoListText(const QString &key)
{
    QString value;
    if (key == QLatin1String("CFBundleShortVersionString"))
        value = version();
    else if (key == QLatin1String("CFBundleVersion"))
        value = build();
    else if (key == QLatin1String("CFBundleIdentifier"))
        value = identifier();
    // A key that matched no branch left the value empty, so one test covers both cases.
    return value.isEmpty() ? QStringLiteral("unknown") : value;
}

} // namespace Platform
