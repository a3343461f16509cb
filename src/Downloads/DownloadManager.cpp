/*
 * Carries a finished transfer from the session's temporary file to its place among the tracks, and
 * keeps the offline records in step. A transfer ends in two stages: a callback on the session
 * thread moves the data to a holding file named after the task, then a queued call on the main
 * thread finds the track by its download reference, moves the file into place and clears the
 * reference. A failure in either stage gives up the whole item but keeps its track files. A
 * reference still set at the next start therefore marks unfinished work, which the constructor
 * schedules for settling.
 */
#include "Downloads/DownloadManager.h"

#include "Base/Client/AudiobookshelfClient.h"
#include "Offline/OfflineManager.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// Settings of the shared instance, taken when it is made.
std::mutex optionsMutex;
// Read and written only under optionsMutex, together with sharedCreated.
DownloadManager::Options sharedOptions;
bool sharedCreated = false;

// _Exit runs no destructors or exit handlers and need not flush stdio, hence the explicit flush
// before it.
[[noreturn]] void stop(const char *message, const QString &path)
{
    std::fprintf(stderr, "%s %s\n", message, qPrintable(path));
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

} // namespace

QString DownloadManager::downloadFailedNotification()
{
    return QStringLiteral("io.qvb.hearthlark.download.failed");
}

// Takes effect only before the first shared(); afterwards it changes nothing and answers false.
// Until then each call replaces all the options, so the last one counts.
bool DownloadManager::configure(const Options &options)
{
    std::lock_guard lock(optionsMutex);
    if (sharedCreated)
        return false;
    sharedOptions = options;
    return true;
}

DownloadManager &DownloadManager::shared()
{
    static DownloadManager instance;
    return instance;
}

DownloadManager::DownloadManager()
    : m_documents(DocumentsFolder::shared())
{
    // The flag is set and the options are copied under one lock, so a concurrent configure()
    // either takes full effect or answers false, never something in between.
    Options options;
    {
        std::lock_guard lock(optionsMutex);
        sharedCreated = true;
        options = sharedOptions;
    }
    m_client = options.client;
    m_transferTimeout = options.transferTimeout;

    const QString &documents = m_documents.path();
    if (documents.isEmpty() || !QDir().mkpath(documents))
        stop("Could not create the documents folder", documents);
    if (!createDirectories())
        stop("Could not create the download folders in", documents);

    Platform::BackgroundDownloadSession::Configuration configuration;
    configuration.identifier = Platform::BackgroundDownloadSession::defaultIdentifier();
    configuration.maximumRetries = options.maximumRetries;
    configuration.retryDelay = options.retryDelay;
    // Transfers taken up from the last run lost their token in the session's state file.
    configuration.tokenProvider = [this] { return client().token(); };
    Platform::BackgroundDownloadDelegate *delegate = this;
    // The folders have to exist by now, because the session's callbacks rename files into them.
    m_session = std::make_unique<Platform::BackgroundDownloadSession>(std::move(configuration), delegate);

    // Records whose transfer the session no longer knows ended while the app was not running
    // (between the two stages of a finished transfer, or before a failure was handled).
    const QList<quint64> pending = m_session->pendingTaskIdentifiers();
    // Queued, so it runs from the event loop once construction is over. Downloads begun in between
    // are missing from this copy of `pending`; m_tasksOfThisRun covers them.
    QMetaObject::invokeMethod(this, [this, pending] { takeUpUnfinishedRecords(pending); }, Qt::QueuedConnection);
}

AudiobookshelfClient &DownloadManager::client() const
{
    return m_client ? *m_client : AudiobookshelfClient::shared();
}

ModelContext &DownloadManager::context()
{
    return OfflineManager::context();
}

// Task 42 is held at "<documents>/42". takeUpUnfinishedRecords() turns such names back into
// identifiers, so the name has to stay the bare decimal number.
QString DownloadManager::holdingPath(quint64 identifier) const
{
    return m_documents.path() + QLatin1Char('/') + QString::number(identifier);
}

std::shared_ptr<Platform::BackgroundDownloadTask> DownloadManager::downloadTrack(const PlayableItem::AudioTrack &track)
{
    return downloadTrack(track, client());
}

// Does not store the identifier in the track's record. The later stages find the track only by a
// download reference equal to it. Call this on the main thread: m_tasksOfThisRun has no lock.
std::shared_ptr<Platform::BackgroundDownloadTask> DownloadManager::downloadTrack(const PlayableItem::AudioTrack &track,
                                                                                const AudiobookshelfClient &api)
{
    auto task = m_session->downloadTask(api.address()->trackUrl(track.contentUrl), m_transferTimeout);
    // Keeps takeUpUnfinishedRecords() from treating this new transfer as one abandoned by an
    // earlier run.
    m_tasksOfThisRun.insert(task->taskIdentifier());
    return task;
}

// The parameters are taken by value so that they live in the coroutine's frame across the
// co_await. An item without an image is no error; every other failure reaches the awaiting caller
// as FileError.
QCoro::Task<void> DownloadManager::downloadCover(QString itemId, std::optional<Item::Image> image)
{
    if (!image)
        co_return;
    const QUrl target = coverURL(itemId);
    if (!target.isLocalFile())
        throw FileError("The item id is not a plain file name");
    const QString scheme = image->url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        throw FileError("The cover is not at an http or https address");

    const std::optional<QByteArray> bytes = co_await client().fetchImage(image->url, m_transferTimeout);
    if (!bytes)
        throw FileError("The cover could not be fetched");
    // Written under a temporary name beside the target, so the old cover stays until the new one
    // is complete. Each throw from here on deletes the temporary file through its destructor.
    QTemporaryFile file(m_documents.path() + QLatin1String("/images/.cover-XXXXXX"));
    // write() may only fill a buffer; a full disk can show up as late as flush().
    if (!file.open() || file.write(*bytes) != bytes->size() || !file.flush())
        throw FileError("Could not write the cover file: " + file.errorString().toStdString());

    // QFile's rename does not overwrite an existing file, so the old cover has to go first.
    QFile::remove(target.toLocalFile());
    if (!file.rename(target.toLocalFile()))
        throw FileError("Could not put the cover into place: " + file.errorString().toStdString());
    // The object follows the file to its new name and would otherwise delete the cover when it
    // goes out of scope.
    file.setAutoRemove(false);
}

// Also false when there was no cover to remove.
bool DownloadManager::removeCover(const QString &itemId)
{
    const QUrl url = coverURL(itemId);
    return url.isLocalFile() && QFile::remove(url.toLocalFile());
}

void DownloadManager::removeTrackFile(const OfflineTrack &track)
{
    const QUrl url = trackURL(track);
    if (url.isLocalFile())
        QFile::remove(url.toLocalFile());
}

// Takes holding files and half-written covers along with the tracks and images. The first entry
// that cannot be removed ends the run with FileError; what went before it stays removed.
void DownloadManager::removeAllFiles()
{
    const QDir documents(m_documents.path());
    if (!documents.exists())
        throw FileError("The documents folder cannot be listed");
    // Hidden brings in the ".cover-" temporaries, System also links whose target no longer exists.
    const QFileInfoList entries =
        documents.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        // isDir() follows links, so a link to a folder is removed as a file: the link goes and the
        // folder it points to is left alone.
        const bool removed = entry.isDir() && !entry.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
        if (!removed)
            throw FileError("Could not remove " + entry.fileName().toStdString());
    }
    // Covers and tracks are later written into these folders without creating them.
    createDirectories();
}

bool DownloadManager::createDirectories()
{
    QDir documents(m_documents.path());
    return documents.mkpath(QStringLiteral("images")) && documents.mkpath(QStringLiteral("tracks"));
}

// --- session callbacks (session thread) --------------------------------------------------------

void DownloadManager::didFinishDownloading(Platform::BackgroundDownloadSession &,
                                           const Platform::BackgroundDownloadTask &task, const QString &location)
{
    const quint64 identifier = task.taskIdentifier();
    const QString holding = holdingPath(identifier);
    // Clears a leftover of the same number, which would make the rename fail.
    QFile::remove(holding);
    QFile file(location);
    // Done within the callback because the temporary file belongs to the session. If the app ends
    // before the queued call runs, the holding file is found at the next start.
    if (!file.rename(holding)) {
        const QString reason = file.errorString();
        qCCritical(Platform::Log::download, "Error while moving tmp file: %s", qPrintable(reason));
        // The data is gone with the session's temporary file: the item cannot become complete.
        const Platform::DownloadError error{Platform::DownloadError::Kind::File, 0, reason};
        QMetaObject::invokeMethod(this, [this, identifier, error] { failTrack(identifier, error); },
                                  Qt::QueuedConnection);
        return;
    }
    QMetaObject::invokeMethod(this, [this, identifier, holding] { placeTrack(identifier, holding); },
                              Qt::QueuedConnection);
}

void DownloadManager::didComplete(Platform::BackgroundDownloadSession &, const Platform::BackgroundDownloadTask &task,
                                  const std::optional<Platform::DownloadError> &error)
{
    // Success needs nothing here: didFinishDownloading() has the file and queues the next stage.
    if (!error)
        return;
    const quint64 identifier = task.taskIdentifier();
    QMetaObject::invokeMethod(this, [this, identifier, error = *error] { failTrack(identifier, error); },
                              Qt::QueuedConnection);
}

// --- main thread -------------------------------------------------------------------------------

namespace {

// Records store the reference as qint64; the cast back to quint64 elsewhere restores the same
// number. Null means either that no record has this reference or that the store could not be read.
OfflineTrackPtr trackOfTask(quint64 identifier)
{
    try {
        return OfflineManager::shared().getTrackByDownloadReference(qint64(identifier));
    } catch (const std::exception &) {
        return nullptr;
    }
}

// The name of a track's item as stored; its id when it cannot be read.
QString itemNameOf(const OfflineTrack &track)
{
    try {
        if (track.type() == OfflineTrack::ParentType::audiobook)
            return OfflineManager::shared().getOfflineAudiobook(track.parentId())->name();
        return OfflineManager::shared().getOfflineEpisode(track.parentId())->name();
    } catch (const std::exception &) {
        return track.parentId();
    }
}

} // namespace

// Second stage. The reference is cleared only after the file is in place, since a track without
// one counts as finished.
void DownloadManager::placeTrack(quint64 identifier, const QString &holding)
{
    const OfflineTrackPtr track = trackOfTask(identifier);
    if (!track) {
        // A track of an item given up while it was still arriving: kept for the next try.
        const QString kept = m_keptForNextTry.take(identifier);
        // take() uses the entry up. Without an entry, or when the rename fails, the data belongs
        // to nothing and is deleted below.
        if (!kept.isEmpty()) {
            QFile::remove(kept);
            if (QFile::rename(holding, kept)) {
                qCInfo(Platform::Log::download, "Download track kept for the next try: %s",
                       qPrintable(QFileInfo(kept).fileName()));
                return;
            }
        }
        qCCritical(Platform::Log::download, "Unknown download finished");
        QFile::remove(holding);
        return;
    }
    const QString trackId = track->id();
    const QUrl destination = trackURL(*track);
    QString failure;
    if (!destination.isLocalFile()) {
        failure = QStringLiteral("The track id or file extension is not a plain file name");
    } else {
        QFile::remove(destination.toLocalFile());
        QFile file(holding);
        if (!file.rename(destination.toLocalFile()))
            failure = file.errorString();
    }
    if (failure.isEmpty()) {
        track->setDownloadReference(std::nullopt);
        // Read back to learn whether the record took the change; a reference still set is handled
        // like a failed move.
        if (track->downloadReference())
            failure = QStringLiteral("The track record could not be updated");
    }
    if (!failure.isEmpty()) {
        // A track that cannot be put into place makes the item incomplete for good: give it up,
        // as a failed transfer does, so that it can be downloaded again.
        QFile::remove(holding);
        // The file may already be at its destination when only the record failed. giveUp() keeps
        // track files, so this one has to be removed first.
        removeTrackFile(*track);
        qCCritical(Platform::Log::download, "Error while moving track %s: %s", qPrintable(trackId),
                   qPrintable(failure));
        giveUp(*track, Platform::DownloadError{Platform::DownloadError::Kind::File, 0, failure});
        return;
    }
    Platform::NotificationCenter::defaultCenter().post(OfflineManager::downloadUpdatedNotification(),
                                                       track->parentId());
    qCInfo(Platform::Log::download, "Download track finished: %s", qPrintable(trackId));
}

void DownloadManager::failTrack(quint64 identifier, const Platform::DownloadError &error)
{
    const QString reason = error.localizedDescription();
    const OfflineTrackPtr track = trackOfTask(identifier);
    if (!track) {
        // Nothing more will arrive under this identifier, so its place for the next try is
        // dropped.
        m_keptForNextTry.remove(identifier);
        qCCritical(Platform::Log::download, "Error while downloading unknown track: %s", qPrintable(reason));
        return;
    }
    qCCritical(Platform::Log::download, "Error while downloading track %s: %s", qPrintable(track->id()),
               qPrintable(reason));
    giveUp(*track, error);
}

void DownloadManager::giveUp(const OfflineTrack &failed, const Platform::DownloadError &error)
{
    // Everything needed from the records is copied first, because the item is removed below and
    // the notification still needs its id and name.
    const QString parentId = failed.parentId();
    const OfflineTrack::ParentType type = failed.type();
    const std::optional<qint64> failedReference = failed.downloadReference();
    const QString name = itemNameOf(failed);
    // The item's other transfers go on; what they bring is kept like the tracks in place.
    try {
        // If references are 7 (failed), 8 and none, only 8 is noted, with its final path, so that
        // placeTrack() can store its file once the record is gone. The track with none is already
        // in place. A store error here does not stop the giving up.
        for (const auto &track : OfflineManager::shared().getTracks(parentId)) {
            const std::optional<qint64> reference = track->downloadReference();
            const QUrl destination = trackURL(*track);
            if (reference && reference != failedReference && destination.isLocalFile())
                m_keptForNextTry.insert(quint64(*reference), destination.toLocalFile());
        }
    } catch (const StoreError &) {
    }
    if (type == OfflineTrack::ParentType::audiobook)
        removeAudiobook(parentId, TrackFiles::keep);
    else
        removeEpisode(parentId, TrackFiles::keep);
    // Posted after the removal, so observers already find the item gone; the name travels along
    // for that reason.
    Platform::NotificationCenter::defaultCenter().post(
        downloadFailedNotification(), parentId,
        QVariantMap{{QLatin1String(failedNameKey), name},
                    {QLatin1String(failedCauseKey), int(error.kind)},
                    {QLatin1String(failedStatusKey), error.httpStatus}});
}

void DownloadManager::takeUpUnfinishedRecords(const QList<quint64> &pendingTasks)
{
    const QSet<quint64> pending(pendingTasks.cbegin(), pendingTasks.cend());
    QList<OfflineTrackPtr> tracks;
    try {
        // If the records cannot be read, nothing is touched: without them, holding files that are
        // still needed would look ownerless.
        tracks = OfflineManager::context().fetch<OfflineTrack>();
    } catch (const StoreError &) {
        return;
    }
    // Collected before the loop below, which clears references and removes records, so the sweep
    // at the end goes by the references found at the start.
    QSet<quint64> referenced;
    for (const auto &track : tracks) {
        if (track->downloadReference())
            referenced.insert(quint64(*track->downloadReference()));
    }
    for (const auto &track : tracks) {
        // Failing one track gives up its whole item, so later tracks in this list may have been
        // deleted meanwhile.
        if (track->isDeleted() || !track->downloadReference())
            continue;
        const quint64 identifier = quint64(*track->downloadReference());
        if (pending.contains(identifier) || m_tasksOfThisRun.contains(identifier))
            continue;
        const QString holding = holdingPath(identifier);
        // A holding file means the first stage was done, so only the second is made up for.
        // Without one there is no data to place, and the item is given up.
        if (QFileInfo(holding).isFile())
            placeTrack(identifier, holding);
        else
            failTrack(identifier, Platform::DownloadError{Platform::DownloadError::Kind::Abandoned, 0,
                                                          QStringLiteral("The transfer ended while the app was not running")});
    }
    // Files left between the two stages whose record is gone.
    const QStringList names = QDir(m_documents.path()).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        bool ok = false;
        const quint64 identifier = name.toULongLong(&ok);
        // "42" is removed only if no live transfer and no record uses 42; names that are not
        // numbers give ok == false and stay.
        if (ok && !pending.contains(identifier) && !referenced.contains(identifier) && !m_tasksOfThisRun.contains(identifier))
            QFile::remove(holdingPath(identifier));
    }
}
