/*
 * Returns the version and build number fixed at compile time and the app identifier, directly or
 * by information-list key.
 */
#include "Platform/AppInfo.h"

namespace Platform {

QString AppInfo::version() { return QStringLiteral(HEARTHLARK_VERSION); }
QString AppInfo::build() { return QStringLiteral(HEARTHLARK_BUILD_NUMBER); }
QString AppInfo::identifier() { return QStringLiteral("io.qvb.hearthlark"); }

QString AppInfo::infoListText(const QString &key)
{
    QString value;
    if (key == QLatin1String("CFBundleShortVersionString"))
        value = version();
    else if (key == QLatin1String("CFBundleVersion"))
        value = build();
    else if (key == QLatin1String("CFBundleIdentifier"))
        value = identifier();
    // One test covers both an unknown key and a known key whose value was defined empty.
    return value.isEmpty() ? QStringLiteral("unknown") : value;
}

} // namespace Platform
