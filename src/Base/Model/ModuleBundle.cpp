/*
 * Finds the bundle folder among candidate paths, loads its language tables into memory and answers
 * text lookups from them. shared runs locateOrFail over defaultCandidates once. The constructor
 * does the file reading, so localizedText works on the loaded tables alone.
 */
#include "Base/Model/ModuleBundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtGlobal>

namespace {

// A file that cannot be opened or parsed gives an empty table, and values that are not strings are
// skipped; lookups then move on to the next language.
QHash<QString, QString> readTable(const QString &file)
{
    QHash<QString, QString> table;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return table;
    const QJsonDocument document = QJsonDocument::fromJson(in.readAll());
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString())
            table.insert(it.key(), it.value().toString());
    }
    return table;
}

} // namespace

ModuleBundle::ModuleBundle(QString path) : m_path(std::move(path))
{
    const QDir dir(m_path);
    const QStringList folders = dir.entryList({QStringLiteral("*.lproj")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &folder : folders) {
        // The folder name without its suffix becomes the table key: "de_AT.lproj" gives "de_AT".
        // localizedText must build its names in the same form.
        const QString language = folder.chopped(int(qstrlen(".lproj")));
        m_tables.insert(language, readTable(dir.filePath(folder + QStringLiteral("/Localizable.json"))));
    }
}

QStringList ModuleBundle::defaultCandidates()
{
    QStringList candidates{QStringLiteral(":/")};
    // Without an application object the platform gives no executable folder: skipped.
    if (QCoreApplication::instance())
        candidates.append(QCoreApplication::applicationDirPath());
    return candidates;
}

std::optional<ModuleBundle> ModuleBundle::locate(const QStringList &candidateFolders)
{
    for (const QString &folder : candidateFolders) {
        if (folder.isEmpty())
            continue;
        const QString path = QDir(folder).filePath(QLatin1String(bundleName));
        if (QDir(path).exists())
            return ModuleBundle(path);
    }
    return std::nullopt;
}

ModuleBundle ModuleBundle::locateOrFail(const QStringList &candidateFolders)
{
    std::optional<ModuleBundle> bundle = locate(candidateFolders);
    if (!bundle)
        qFatal("unable to find bundle named BrindlewickKit_BWBase");
    // qFatal does not return, so `bundle` holds a value here.
    return std::move(*bundle);
}

const ModuleBundle &ModuleBundle::shared()
{
    static const ModuleBundle bundle = locateOrFail(defaultCandidates());
    return bundle;
}

QString ModuleBundle::localizedText(const QString &key, const QLocale &locale) const
{
    QStringList languages;
    for (QString language : locale.uiLanguages()) {
        // Qt separates the parts with hyphens, the table keys with underscores. "de-AT" is tried
        // as "de_AT" and then as "de"; "zh-Hans-CN" gives "zh_Hans_CN" and then "zh", since the
        // cut is at the first underscore.
        language.replace(u'-', u'_');
        languages.append(language);
        const qsizetype separator = language.indexOf(u'_');
        if (separator > 0)
            languages.append(language.left(separator));
    }
    languages.append(QStringLiteral("en"));
    for (const QString &language : std::as_const(languages)) {
        const auto table = m_tables.constFind(language);
        if (table == m_tables.constEnd())
            continue;
        const auto text = table->constFind(key);
        // A table without the key does not end the search: a text missing in "de_AT" can still
        // come from "de" or "en".
        if (text != table->constEnd())
            return *text;
    }
    return key;
}
