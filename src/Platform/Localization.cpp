#include "Platform/Localization.h"

#include <QCoreApplication>
#include <QTranslator>

namespace Platform {

namespace {
const QString tableName = QStringLiteral("hearthlark");
const QString tableFolder = QStringLiteral(":/i18n");
} // namespace

void Localization::install(QCoreApplication &app, const QLocale &locale)
{
    // Installed once per process; the translators live as long as the application.
    if (app.property("hearthlark.localizationInstalled").toBool())
        return;
    app.setProperty("hearthlark.localizationInstalled", true);

    auto *english = new QTranslator(&app);
    if (english->load(tableName + QLatin1String("_en"), tableFolder))
        QCoreApplication::installTranslator(english);
    else
        qWarning("The English string table is missing from the resources");

    // The locale's own table goes in last so that it is searched first.
    auto *local = new QTranslator(&app);
    if (local->load(locale, tableName, QStringLiteral("_"), tableFolder) && local->filePath() != english->filePath())
        QCoreApplication::installTranslator(local);
    else
        delete local;
}

} // namespace Platform
