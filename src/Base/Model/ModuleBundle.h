#pragma once

#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

// The base module's own resource bundle "BrindlewickKit_BWBase.bundle": a folder with one string
// table per language, "<language>.lproj/Localizable.json" (a flat JSON object of key to text).
// It ships as a Qt resource of the Base library (":/BrindlewickKit_BWBase.bundle"); a folder of
// that name beside the executable is looked at next. It holds the unit texts of the duration
// formatters and nothing else: the app's own texts live in the app's string table.
class ModuleBundle {
public:
    static constexpr const char *bundleName = "BrindlewickKit_BWBase.bundle";

    // The bundle of this process, located on first use; a missing bundle is a packaging fault
    // and stops the process with "unable to find bundle named BrindlewickKit_BWBase".
    // Thread-safe; the same object for the rest of the process.
    static const ModuleBundle &shared();

    // Folders searched for the bundle, in order: the resource root, the executable's folder.
    [[nodiscard]] static QStringList defaultCandidates();
    // The first candidate folder that holds the bundle; none when no candidate does.
    [[nodiscard]] static std::optional<ModuleBundle> locate(const QStringList &candidateFolders);
    // As locate, but stops the process with the fatal message when nothing is found.
    [[nodiscard]] static ModuleBundle locateOrFail(const QStringList &candidateFolders);

    // The text of `key` for `locale` (by default the current one: QLocale()), trying each of the
    // locale's UI languages, then English; the key itself when no table has it.
    [[nodiscard]] QString localizedText(const QString &key, const QLocale &locale = QLocale()) const;

    const QString &path() const { return m_path; }
    [[nodiscard]] QStringList languages() const { return m_tables.keys(); }

private:
    explicit ModuleBundle(QString path);

    QString m_path;
    QHash<QString, QHash<QString, QString>> m_tables; // language (e.g. "en", "de_AT") -> table
};
