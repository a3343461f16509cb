/*
 * Builds file URLs for covers and tracks out of ids and extensions. The texts are checked first,
 * then pathInside() checks the joined path, and a failure at either stage gives an empty URL.
 * Cover URLs are kept in a hash behind a mutex, because the shared instance may be used from
 * several threads.
 */
#include "Offline/DocumentsFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStandardPaths>

namespace {

constexpr qsizetype maximumIdLength = 128;
constexpr qsizetype maximumExtensionLength = 16;

// Accepts ASCII only, so separators, spaces and accented letters fail. Empty text passes:
// isSafeId() refuses it separately, isSafeExtension() lets it through.
bool isPlainFileNameText(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.'
                           || u == '_' || u == '-';
        if (!plain)
            return false;
    }
    return true;
}

// `name` inside `folder`, when the joined path stays directly inside it.
QString pathInside(const QString &folder, const QString &name)
{
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + name);
    // cleanPath() resolves dots: "../x" ends up in another folder, and "a/../b" becomes "b", which
    // is no longer the name given. Both are refused.
    if (QFileInfo(path).absolutePath() != QDir::cleanPath(folder) || QFileInfo(path).fileName() != name)
        return {};
    return path;
}

} // namespace

const DocumentsFolder &DocumentsFolder::shared()
{
    static const DocumentsFolder instance;
    return instance;
}

DocumentsFolder::DocumentsFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // m_path stays empty, which both URL builders test for.
    if (data.isEmpty())
        return;
    m_path = QDir::cleanPath(QDir(data).filePath(QStringLiteral("Documents")));
    m_url = QUrl::fromLocalFile(m_path + QLatin1Char('/'));
}

bool DocumentsFolder::isSafeId(const QString &id)
{
    return !id.isEmpty() && id.size() <= maximumIdLength && id != QLatin1String(".") && id != QLatin1String("..")
        && isPlainFileNameText(id);
}

bool DocumentsFolder::isSafeExtension(const QString &extension)
{
    return extension.size() <= maximumExtensionLength && isPlainFileNameText(extension);
}

QUrl DocumentsFolder::coverURL(const QString &itemId) const
{
    QMutexLocker lock(&m_coverMutex);
    auto it = m_coverURLs.constFind(itemId);
    if (it == m_coverURLs.constEnd()) {
        const QString path = isSafeId(itemId) && !m_path.isEmpty()
                                 ? pathInside(m_path + QLatin1String("/images"), itemId + QLatin1String(".png"))
                                 : QString();
        // A refused id is stored as well, as an empty URL, so asking again costs just the lookup.
        it = m_coverURLs.insert(itemId, path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path));
    }
    return *it;
}

QUrl DocumentsFolder::trackURL(const OfflineTrack &track) const
{
    return trackURL(track.id(), track.fileExtension());
}

QUrl DocumentsFolder::trackURL(const QString &trackId, const QString &fileExtension) const
{
    if (m_path.isEmpty() || !isSafeId(trackId) || !isSafeExtension(fileExtension))
        return {};
    const QString path =
        pathInside(m_path + QLatin1String("/tracks"), trackId + QLatin1Char('.') + fileExtension);
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}
