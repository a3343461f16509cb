#include "Downloads/DownloadManager.h"

#include "Base/Client/AudiobookshelfClient.h"
#include "Offline/OfflineManager.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"

#include <QFileInfo>
#include <QSet>

namespace {

// Items whose download is between its presence test and its started transfers. Main thread.
QSet<QString> &itemsUnderWay()
{
    static QSet<QString> items;
    return items;
}

// Holds an item's place in itemsUnderWay for as long as the download coroutine runs.
class UnderWay {
public:
    explicit UnderWay(QString id)
        : m_id(std::move(id))
    {
        // Inserts m_id, not id, which has been moved from.
        itemsUnderWay().insert(m_id);
    }
    ~UnderWay() { itemsUnderWay().remove(m_id); }
    // A copy's destructor would give up the place while the first holder still runs.
    UnderWay(const UnderWay &) = delete;
    UnderWay &operator=(const UnderWay &) = delete;

private:
    QString m_id;
};

// Track 3 of item abc becomes abc_3. hasSafeFileNames and downloadTracks both build the id here,
// so the name that was checked is the name that is used.
QString trackRecordId(const QString &parentId, const PlayableItem::AudioTrack &track)
{
    return parentId + QLatin1Char('_') + QString::number(track.index);
}

// Whether every file name the item's download would make is a plain one inside its folder.
bool hasSafeFileNames(const QString &parentId, const QList<PlayableItem::AudioTrack> &tracks)
{
    // Tested apart from the tracks, so that an item with an empty track list is checked too.
    if (!DocumentsFolder::isSafeId(parentId))
        return false;
    for (const auto &track : tracks) {
        if (!DocumentsFolder::shared().trackURL(trackRecordId(parentId, track), track.fileExtension).isLocalFile())
            return false;
    }
    return true;
}

[[noreturn]] void refuseUnsafeNames()
{
    qCWarning(Platform::Log::download, "Refused a download whose id or file extension is not a plain file name");
    throw OfflineManager::Error(OfflineManager::OfflineError::fetchFailed);
}

// The record a lookup by id finds; none when it throws (not stored, or the store cannot be read).
template <typename Lookup>
auto storedOrNone(Lookup &&lookup) -> decltype(lookup())
{
    // The return type is spelled out above because the lookup's pointer and nullptr would deduce
    // to different types.
    try {
        return lookup();
    } catch (const std::exception &) {
        return nullptr;
    }
}

OfflinePodcastPtr storedPodcast(const QString &id)
{
    return storedOrNone([&] { return OfflineManager::shared().getOfflinePodcast(id); });
}

void announce(const QString &itemId)
{
    Platform::NotificationCenter::defaultCenter().post(OfflineManager::downloadUpdatedNotification(), itemId);
}

} // namespace

QCoro::Task<void> DownloadManager::downloadAudiobook(QString audiobookId)
{
    if (!DocumentsFolder::isSafeId(audiobookId))
        refuseUnsafeNames();
    // Asked before the store, as a download under way may already have its record there and would
    // otherwise be reported as downloaded.
    if (itemsUnderWay().contains(audiobookId)) {
        qCWarning(Platform::Log::offlineProgress, "Audiobook is already downloading");
        co_return;
    }
    if (storedOrNone([&] { return OfflineManager::shared().getOfflineAudiobook(audiobookId); })) {
        qCWarning(Platform::Log::offlineProgress, "Audiobook is already downloaded");
        co_return;
    }
    // No co_await lies between the tests above and this line, so a second call for the same id
    // cannot slip in. The place is given up on return and on an exception alike.
    const UnderWay underWay(audiobookId);

    const AudiobookshelfClient::ItemDetail detail =
        co_await client().getItem(audiobookId, std::nullopt);
    const auto audiobook = std::dynamic_pointer_cast<Audiobook>(detail.item);
    if (!audiobook)
        throw OfflineManager::Error(OfflineManager::OfflineError::fetchFailed);
    // The records are kept under the id asked for: that is the id every tracker and removal uses.
    if (audiobook->id() != audiobookId || !hasSafeFileNames(audiobookId, detail.audioTracks))
        refuseUnsafeNames();

    auto record = std::make_shared<OfflineAudiobook>(
        audiobookId, audiobook->libraryId(), audiobook->name(), audiobook->author(), audiobook->description(),
        audiobook->genres(), audiobook->addedAt(), audiobook->released(), audiobook->size(),
        audiobook->narrator(), audiobook->series().audiobookSeriesName, audiobook->duration(),
        audiobook->isExplicit(), audiobook->abridged());
    // Inserted before cover, chapters and tracks, which follow inside the try block, so
    // removeAudiobook can take back whatever was reached.
    context().insert(record);
    try {
        co_await downloadCover(audiobookId, audiobook->image());
        OfflineManager::shared().storeChapters(detail.chapters, audiobookId);
        // Comes last because the steps before it can fail: no transfer runs until cover and
        // chapters are dealt with.
        downloadTracks(audiobookId, detail.audioTracks, OfflineTrack::ParentType::audiobook);
    } catch (...) {
        // Nothing of a download that did not start stays behind, so it can be tried again.
        removeAudiobook(audiobookId);
        throw;
    }
    announce(audiobookId);
}

QCoro::Task<void> DownloadManager::downloadEpisode(QString episodeId, QString podcastId)
{
    if (!DocumentsFolder::isSafeId(episodeId) || !DocumentsFolder::isSafeId(podcastId))
        refuseUnsafeNames();
    if (itemsUnderWay().contains(episodeId)) {
        qCWarning(Platform::Log::offlineProgress, "Episode is already downloading");
        co_return;
    }
    if (storedOrNone([&] { return OfflineManager::shared().getOfflineEpisode(episodeId); })) {
        qCWarning(Platform::Log::offlineProgress, "Episode is already downloaded");
        co_return;
    }
    const UnderWay underWay(episodeId);

    const AudiobookshelfClient::ItemDetail detail =
        co_await client().getItem(podcastId, episodeId);
    // The episode's record below refers to the podcast, so that record has to exist first. The
    // episode gets no cover of its own.
    const OfflinePodcastPtr podcast = co_await getOrCreatePodcast(podcastId);
    const auto episode = std::dynamic_pointer_cast<Episode>(detail.item);
    if (!episode)
        throw OfflineManager::Error(OfflineManager::OfflineError::fetchFailed);
    if (episode->id() != episodeId || !hasSafeFileNames(episodeId, detail.audioTracks))
        refuseUnsafeNames();

    auto record = std::make_shared<OfflineEpisode>(episodeId, episode->libraryId(), episode->name(),
                                                   episode->author(), episode->description(), episode->addedAt(),
                                                   episode->released(), podcast, episode->index(),
                                                   episode->duration());
    context().insert(record);
    try {
        OfflineManager::shared().storeChapters(detail.chapters, episodeId);
        downloadTracks(episodeId, detail.audioTracks, OfflineTrack::ParentType::episode);
    } catch (...) {
        removeEpisode(episodeId);
        throw;
    }
    announce(episodeId);
}

QCoro::Task<OfflinePodcastPtr> DownloadManager::getOrCreatePodcast(QString podcastId)
{
    // The store is asked again after each co_await, since another coroutine may have made the
    // record during the wait.
    if (auto existing = storedPodcast(podcastId))
        co_return existing;
    if (!DocumentsFolder::isSafeId(podcastId))
        refuseUnsafeNames();
    const auto [podcast, episodes] = co_await client().getPodcast(podcastId);
    Q_UNUSED(episodes);
    // Two episodes of one podcast may be downloaded at once: the first to get here makes the record.
    if (auto existing = storedPodcast(podcastId))
        co_return existing;
    // Fetched before the record is inserted, so a failing cover leaves no podcast record behind.
    co_await downloadCover(podcastId, podcast->image());
    if (auto existing = storedPodcast(podcastId))
        co_return existing;
    auto record = std::make_shared<OfflinePodcast>(podcastId, podcast->libraryId(), podcast->name(), podcast->author(),
                                                   podcast->description(), podcast->genres(), podcast->addedAt(),
                                                   podcast->released(), podcast->isExplicit(),
                                                   podcast->episodeCount());
    // No co_await lies between the last lookup and this insert, so two coroutines cannot both make
    // a record.
    context().insert(record);
    co_return record;
}

void DownloadManager::downloadTracks(const QString &parentId, const QList<PlayableItem::AudioTrack> &tracks,
                                    OfflineTrack::ParentType type)
{
    for (const auto &track : tracks) {
        auto record = std::make_shared<OfflineTrack>(trackRecordId(parentId, track), parentId, track.index,
                                                     track.fileExtension, track.offset, track.duration, type);
        context().insert(record);
        // Files are only ever put at a track's place whole: one left by a try that failed is used.
        const QUrl file = trackURL(*record);
        if (file.isLocalFile() && QFileInfo(file.toLocalFile()).isFile()) {
            qCInfo(Platform::Log::download, "Download track already in place: %s", qPrintable(record->id()));
            continue;
        }
        const auto task = downloadTrack(track);
        record->setDownloadReference(qint64(task->taskIdentifier()));
        if (!record->downloadReference())
            throw StoreError("The track's download reference could not be stored");
        // The record carries the identifier before the transfer runs, so its callbacks find it.
        task->resume();
    }
}
