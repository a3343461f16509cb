/*
 * Holds what is playing now, and keeps cover images as files that the desktop can open by URL. The
 * shared centre creates the bus player and the idle inhibitor as its children, and both follow its
 * signals. A cover is first saved to the cache folder, then its URL is published in the
 * information map; a URL from elsewhere is dropped. The mutex covers the URL on show and the
 * folder's contents, which saving and publishing both depend on.
 */
#include "Platform/NowPlayingCenter.h"

#include "Platform/IdleInhibitor.h"
#include "Platform/Log.h"
#include "Platform/MainThread.h"
#include "Platform/MprisService.h"
#include "Platform/Redaction.h"
#include "Platform/RemoteCommandCenter.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

namespace Platform {

namespace {

// Image kinds a desktop's media controls can show, and the file extension each is saved with.
std::optional<QString> imageExtension(const QByteArray &data)
{
    // The type is detected from the bytes, so a wrong or missing file extension does not matter;
    // an unlisted type is refused.
    static const QMimeDatabase database;
    const QString type = database.mimeTypeForData(data).name();
    if (type == QLatin1String("image/png"))
        return QStringLiteral("png");
    if (type == QLatin1String("image/jpeg"))
        return QStringLiteral("jpg");
    if (type == QLatin1String("image/gif"))
        return QStringLiteral("gif");
    if (type == QLatin1String("image/webp"))
        return QStringLiteral("webp");
    if (type == QLatin1String("image/bmp"))
        return QStringLiteral("bmp");
    return std::nullopt;
}

} // namespace

NowPlayingCenter &NowPlayingCenter::defaultCenter()
{
    // Runs once, on the first call; C++ makes other threads that arrive meanwhile wait until the
    // centre is fully set up.
    static NowPlayingCenter *instance = [] {
        auto *center = onMainThread(new NowPlayingCenter);
        center->m_mpris = new MprisService(*center, RemoteCommandCenter::shared(), center);
        center->m_mpris->registerOn(QDBusConnection::sessionBus());
        // While it plays, the desktop does not go idle.
        new IdleInhibitor(*center, QDBusConnection::sessionBus(), center);
        return center;
    }();
    return *instance;
}

NowPlayingCenter::NowPlayingCenter(QObject *parent) : QObject(parent) { m_infoAge.start(); }

NowPlayingCenter::~NowPlayingCenter() = default;

void NowPlayingCenter::setNowPlayingInfo(const QVariantMap &info)
{
    // On the centre's own thread the map is in place when this returns; from another thread it is
    // copied and applied later by the event loop.
    if (QThread::currentThread() == thread())
        applyInfo(info);
    else
        QMetaObject::invokeMethod(this, [this, info] { applyInfo(info); }, Qt::QueuedConnection);
}

void NowPlayingCenter::applyInfo(QVariantMap info)
{
    QUrl artwork;
    if (info.contains(artworkKey)) {
        artwork = info.value(artworkKey).toUrl();
        if (!isSavedArtwork(artwork)) {
            qCWarning(Log::audioPlayer, "Dropping artwork that is not a saved cover: %s",
                      qUtf8Printable(redactedUrl(artwork)));
            info.remove(artworkKey);
            artwork.clear();
        }
    }
    {
        // The lock is held just for this assignment and released before the signal, so a listener
        // that saves a cover does not deadlock.
        QMutexLocker lock(&m_artworkMutex);
        m_publishedArtwork = artwork;
    }
    // The map and its age are updated before the signal, because listeners work out the playback
    // position from both.
    m_info = std::move(info);
    m_infoAge.restart();
    Q_EMIT nowPlayingInfoChanged();
}

void NowPlayingCenter::announceSeek() { Q_EMIT seeked(); }

double NowPlayingCenter::secondsSinceInfoChanged() const { return double(m_infoAge.elapsed()) / 1000.0; }

void NowPlayingCenter::setPlaybackState(PlaybackState state)
{
    // Setting the same state again emits nothing.
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT playbackStateChanged();
}

QString NowPlayingCenter::artworkFolder()
{
    QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty())
        cache = QDir::homePath() + QLatin1String("/.cache/hearthlark");
    return QDir::cleanPath(cache + QLatin1String("/artwork"));
}

bool NowPlayingCenter::isSavedArtwork(const QUrl &url)
{
    if (!url.isLocalFile())
        return false;
    const QFileInfo file(url.toLocalFile());
    // The file must sit directly in the artwork folder, not in a subfolder. Both paths are cleaned
    // so that the comparison is not upset by doubled slashes or dots.
    return QDir::cleanPath(file.absolutePath()) == artworkFolder() && file.fileName().startsWith(QLatin1String("cover-"));
}

std::optional<QUrl> NowPlayingCenter::saveArtwork(const QByteArray &imageData)
{
    const auto extension = imageExtension(imageData);
    if (!extension)
        return std::nullopt;
    const QString folder = artworkFolder();
    // The name comes from the image's content: the same cover maps to the same file, and a
    // different one gets a new URL.
    const QString name = QStringLiteral("cover-%1.%2")
                             .arg(QString::fromLatin1(QCryptographicHash::hash(imageData, QCryptographicHash::Sha256).toHex().left(32)),
                                  *extension);
    const QString path = folder + QLatin1Char('/') + name;

    QMutexLocker lock(&m_artworkMutex);
    if (!QDir().mkpath(folder)) {
        qCWarning(Log::audioPlayer, "Could not create the artwork folder");
        return std::nullopt;
    }
    // A missing file has size 0, so this writes covers that are absent or of the wrong length and
    // skips those already there. QSaveFile puts the file in place only on commit, so a failed
    // write leaves no partial cover under this name.
    if (QFileInfo(path).size() != imageData.size()) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(imageData) != imageData.size() || !file.commit()) {
            qCWarning(Log::audioPlayer, "Could not save the artwork");
            return std::nullopt;
        }
    }
    // Keep the folder small: the new cover and the one on show stay.
    const QString published = m_publishedArtwork.isLocalFile() ? QFileInfo(m_publishedArtwork.toLocalFile()).fileName() : QString();
    // A cover that was saved but not yet published is removed when a different one is saved, so
    // publish each URL before saving the next.
    const QStringList existing = QDir(folder).entryList({QStringLiteral("cover-*")}, QDir::Files);
    for (const QString &old : existing) {
        if (old != name && old != published)
            QFile::remove(folder + QLatin1Char('/') + old);
    }
    return QUrl::fromLocalFile(path);
}

std::optional<QUrl> NowPlayingCenter::saveArtworkFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return saveArtwork(file.readAll());
}

} // namespace Platform
