#include "Offline/OfflineManager.h"

#include "OfflineExtended/DownloadManager.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"

namespace {

// Deletes the parent's track files and records, as far as they can be read.
void removeTracks(OfflineManager &manager, const QString &parentId)
{
    QList<OfflineTrackPtr> tracks;
    try {
        tracks = manager.getTracks(parentId);
    } catch (const StoreError &) {
        return;
    }
    for (const auto &track : tracks) {
        DownloadManager::shared().removeTrackFile(*track);
        try {
            OfflineManager::context().remove(track);
        } catch (const StoreError &) {
        }
    }
}

void removeChapters(const QString &itemId)
{
    try {
        OfflineManager::context().removeAll<OfflineChapter>(Predicate::equals("itemId", itemId));
    } catch (const StoreError &) {
    }
}

} // namespace

QString OfflineManager::downloadUpdatedNotification()
{
    return QStringLiteral("io.qvb..brindlewick.download.updated");
}

void OfflineManager::removeAudiobook(const QString &audiobookId)
{
    DownloadManager::shared().removeCover(audiobookId);
    removeChapters(audiobookId);
    try {
        context().remove(getOfflineAudiobook(audiobookId));
    } catch (const std::exception &) {
    }
    removeTracks(*this, audiobookId);
    Platform::NotificationCenter::defaultCenter().post(downloadUpdatedNotification(), audiobookId);
}

void OfflineManager::removeEpisode(const QString &episodeId)
{
    try {
        const auto episode = getOfflineEpisode(episodeId);
        const QString podcastId = episode->podcastId();
        context().remove(episode);
        qCWarning(Platform::Log::offlineProgress, "Podcast may be orphaned: %s", qPrintable(podcastId));
    } catch (const std::exception &) {
    }
    removeTracks(*this, episodeId);
    removeChapters(episodeId);
    Platform::NotificationCenter::defaultCenter().post(downloadUpdatedNotification(), episodeId);
}

void OfflineManager::removePodcast(const QString &podcastId)
{
    const auto episodes = context().fetch<OfflineEpisode>();
    for (const auto &episode : episodesOfPodcast(episodes, podcastId))
        removeEpisode(episode->id());
}

void OfflineManager::removeAllDownloads()
{
    try {
        for (const auto &audiobook : context().fetch<OfflineAudiobook>())
            removeAudiobook(audiobook->id());
    } catch (const StoreError &) {
    }
    // The tracks of episodes, and any left without an item.
    try {
        for (const auto &track : context().fetch<OfflineTrack>()) {
            DownloadManager::shared().removeTrackFile(*track);
            try {
                context().remove(track);
            } catch (const StoreError &) {
            }
        }
    } catch (const StoreError &) {
    }
    try {
        for (const auto &episode : context().fetch<OfflineEpisode>())
            removeEpisode(episode->id());
    } catch (const StoreError &) {
    }
    try {
        context().removeAll<OfflineChapter>();
    } catch (const StoreError &) {
    }
    try {
        context().removeAll<OfflinePodcast>();
    } catch (const StoreError &) {
    }
    try {
        DownloadManager::shared().removeAllFiles();
    } catch (const DownloadManager::FileError &error) {
        qCCritical(Platform::Log::download, "Could not remove every downloaded file: %s", error.what());
    }
}
