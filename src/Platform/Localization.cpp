#include "Platform/Localization.h"

#include "Platform/AppInfo.h"

#include <QCoreApplication>
#include <QTranslator>

#include <functional>

namespace Platform {

namespace {
const QString tableName = QStringLiteral("hearthlark");

// The installed program's tables first (a distribution may ship more languages), then the ones
// built into the resources.
QStringList tableFolders()
{
    return {AppInfo::installedTranslationsFolder(QCoreApplication::applicationDirPath()), QStringLiteral(":/i18n")};
}

bool loadFirst(const std::function<bool(const QString &folder)> &load)
{
    for (const QString &folder : tableFolders()) {
        if (load(folder))
            return true;
    }
    return false;
}
} // namespace

void Localization::install(QCoreApplication &app, const QLocale &locale)
{
    // Installed once per process; the translators live as long as the application.
    if (app.property("hearthlark.localizationInstalled").toBool())
        return;
    app.setProperty("hearthlark.localizationInstalled", true);

    auto *english = new QTranslator(&app);
    const auto loadEnglish = [&](const QString &folder) { return english->load(tableName + QLatin1String("_en"), folder); };
    if (loadFirst(loadEnglish))
        QCoreApplication::installTranslator(english);
    else
        qWarning("The English string table is missing");

    // The locale's own table goes in last so that it is searched first.
    auto *local = new QTranslator(&app);
    const auto loadLocal = [&](const QString &folder) {
        return local->load(locale, tableName, QStringLiteral("_"), folder);
    };
    if (loadFirst(loadLocal) && local->filePath() != english->filePath())
        QCoreApplication::installTranslator(local);
    else
        delete local;
}

} // namespace Platform
