/*
 * Takes downloads out of the offline store and off the disk, one item at a time or all at once.
 * Removing an audiobook or episode deletes its own record, chapters and track records, then posts
 * the download-updated notification. Each step catches its own store errors, so a record that is
 * already gone or cannot be deleted does not keep the later steps from running. The public
 * overloads delete the track files too, while the private ones can keep them for a later try.
 */
#include "Downloads/DownloadManager.h"

#include "Offline/OfflineManager.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"

namespace {

// Deletes the parent's track records and (unless kept) their files, as far as they can be read.
void removeTracks(DownloadManager &manager, const QString &parentId, bool keepFiles)
{
    // When the track list cannot be read, neither records nor files are touched.
    QList<OfflineTrackPtr> tracks;
    try {
        tracks = OfflineManager::shared().getTracks(parentId);
    } catch (const StoreError &) {
        return;
    }
    for (const auto &track : tracks) {
        // The file goes first because its path is built from the record's id and extension.
        if (!keepFiles)
            manager.removeTrackFile(*track);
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

void DownloadManager::removeAudiobook(const QString &audiobookId) { removeAudiobook(audiobookId, TrackFiles::remove); }

void DownloadManager::removeEpisode(const QString &episodeId) { removeEpisode(episodeId, TrackFiles::remove); }

void DownloadManager::removeAudiobook(const QString &audiobookId, TrackFiles files)
{
    removeCover(audiobookId);
    removeChapters(audiobookId);
    try {
        context().remove(OfflineManager::shared().getOfflineAudiobook(audiobookId));
    } catch (const std::exception &) {
    }
    removeTracks(*this, audiobookId, files == TrackFiles::keep);
    // Posted last: listeners work out the status from the track records, which have to be gone by
    // then.
    Platform::NotificationCenter::defaultCenter().post(OfflineManager::downloadUpdatedNotification(), audiobookId);
}

void DownloadManager::removeEpisode(const QString &episodeId, TrackFiles files)
{
    try {
        const auto episode = OfflineManager::shared().getOfflineEpisode(episodeId);
        // The podcast's id is read before the record is removed; the podcast's own record stays.
        const QString podcastId = episode->podcastId();
        context().remove(episode);
        qCWarning(Platform::Log::offlineProgress, "Podcast may be orphaned: %s", qPrintable(podcastId));
    } catch (const std::exception &) {
    }
    removeTracks(*this, episodeId, files == TrackFiles::keep);
    removeChapters(episodeId);
    Platform::NotificationCenter::defaultCenter().post(OfflineManager::downloadUpdatedNotification(), episodeId);
}

void DownloadManager::removePodcast(const QString &podcastId)
{
    // Fetched outside any try block, so a StoreError here leaves before the first episode is
    // removed.
    const auto episodes = context().fetch<OfflineEpisode>();
    for (const auto &episode : OfflineManager::episodesOfPodcast(episodes, podcastId))
        removeEpisode(episode->id());
}

void DownloadManager::removeAllDownloads()
{
    // What still arrives for items given up goes as well.
    m_keptForNextTry.clear();
    try {
        for (const auto &audiobook : context().fetch<OfflineAudiobook>())
            removeAudiobook(audiobook->id());
    } catch (const StoreError &) {
    }
    // The tracks of episodes, and any left without an item.
    try {
        for (const auto &track : context().fetch<OfflineTrack>()) {
            removeTrackFile(*track);
            try {
                context().remove(track);
            } catch (const StoreError &) {
            }
        }
    } catch (const StoreError &) {
    }
    // The track records are normally gone by now, so this mainly clears the episode records and
    // notifies their listeners.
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
    // Runs last and also takes files no record led to, such as podcast covers; a failure is only
    // logged.
    try {
        removeAllFiles();
    } catch (const DownloadManager::FileError &error) {
        qCCritical(Platform::Log::download, "Could not remove every downloaded file: %s", error.what());
    }
}
