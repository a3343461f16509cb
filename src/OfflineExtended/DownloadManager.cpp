/*
 * Maps item and track ids to local files below one documents folder, and deletes those files. The
 * constructor sets the documents URL once, before the single instance is handed out, and the path
 * builders derive their results from it. Names pass a check before they become part of a path; a
 * rejected name gives an empty URL, which the remove methods recognise and leave alone.
 */
#include "OfflineExtended/DownloadManager.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>

namespace {

// One file name inside one folder: no separator, and not a name for the folder or its parent.
bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// Dots are allowed here, unlike in an id, because the extension follows the id and a dot: "7" with
// ".." gives "7...", which is still a plain name.
bool isPlainExtension(const QString &extension)
{
    return !extension.contains(QLatin1Char('/')) && !extension.contains(QLatin1Char('\\'))
        && !extension.contains(QChar(0));
}

} // namespace

DownloadManager &DownloadManager::shared()
{
    // Never deleted, so the reference stays valid until the process ends.
    static DownloadManager *instance = new DownloadManager();
    return *instance;
}

DownloadManager::DownloadManager()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString documents = QDir(data).filePath(QStringLiteral("Documents"));
    // With an empty data path the result would be relative to the working folder, so that case
    // stops here too.
    if (data.isEmpty() || !QDir().mkpath(documents)) {
        std::fprintf(stderr, "Could not create the documents folder %s\n", qPrintable(documents));
        // _Exit runs no destructors or exit handlers and need not flush streams, so the message is
        // flushed first.
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
    // The trailing slash marks a folder: relative URLs resolve below "Documents" instead of
    // replacing that segment.
    m_documentsURL = QUrl::fromLocalFile(documents + QLatin1Char('/'));
    if (!createDirectories()) {
        std::fprintf(stderr, "Could not create the download folders in %s\n", qPrintable(documents));
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
}

QUrl DownloadManager::coverURL(const QString &itemId) const
{
    if (!isPlainName(itemId))
        return {};
    return QUrl::fromLocalFile(
        QDir(m_documentsURL.toLocalFile()).filePath(QStringLiteral("images/") + itemId + QStringLiteral(".png")));
}

QUrl DownloadManager::trackURL(const OfflineTrack &track) const
{
    if (!isPlainName(track.id()) || !isPlainExtension(track.fileExtension()))
        return {};
    return QUrl::fromLocalFile(QDir(m_documentsURL.toLocalFile())
                                   .filePath(QStringLiteral("tracks/") + track.id() + QLatin1Char('.')
                                             + track.fileExtension()));
}

bool DownloadManager::removeCover(const QString &itemId)
{
    const QUrl url = coverURL(itemId);
    // An empty URL is not a local file, so a rejected id answers false without touching the disk.
    return url.isLocalFile() && QFile::remove(url.toLocalFile());
}

void DownloadManager::removeTrackFile(const OfflineTrack &track)
{
    const QUrl url = trackURL(track);
    if (url.isLocalFile())
        QFile::remove(url.toLocalFile());
}

bool DownloadManager::createDirectories()
{
    QDir documents(m_documentsURL.toLocalFile());
    // mkpath also succeeds for a folder that exists, so calling this again does no harm.
    return documents.mkpath(QStringLiteral("images")) && documents.mkpath(QStringLiteral("tracks"));
}
