#pragma once

#include "Base/Model/Item.h"
#include "Base/Records/ServerRecords.h"
#include "Offline/ModelStore.h"
#include "Offline/OfflineItems.h"
#include "Offline/OfflineProgress.h"
#include "Offline/OfflineTrack.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QUrl>

#include <exception>
#include <memory>
#include <optional>
#include <utility>

class AudiobookshelfClient;

// The shared entry of the offline store: queries over downloaded items, local listening progress
// and its synchronisation with the server. Downloading and removing items is the download
// manager's (Downloads/DownloadManager.h). Main thread only, like the store it reads; the
// asynchronous operations do their store work there as well.
class OfflineManager {
public:
    enum class OfflineError {
        missing,     // a record the operation needs is not in the store
        fetchFailed, // the item fetched from the server for a download is not of the expected kind
    };

    // What the operations throw for an OfflineError. Store failures are thrown as StoreError.
    class Error : public std::exception {
    public:
        explicit Error(OfflineError code)
            : m_code(code)
        {
        }
        [[nodiscard]] OfflineError code() const { return m_code; }
        const char *what() const noexcept override;

    private:
        OfflineError m_code;
    };

    // Tracks in place and tracks in all of one downloaded audiobook; episodes in place and
    // episodes in all of one podcast.
    struct DownloadCount {
        qint64 inPlace = 0;
        qint64 all = 0;
        friend bool operator==(const DownloadCount &, const DownloadCount &) = default;
    };
    struct DownloadStatus {
        QList<std::pair<AudiobookPtr, DownloadCount>> audiobooks;
        QList<std::pair<PodcastPtr, DownloadCount>> podcasts;
    };
    // A downloaded podcast with its downloaded episodes.
    struct PodcastEpisodes {
        PodcastPtr podcast;
        QList<EpisodePtr> episodes;
    };

    static OfflineManager &shared();

    // Category "io.qvb.hearthlark.OfflineProgress".
    [[nodiscard]] const QLoggingCategory &logger() const;

    // Posted (no object) when a progress record is made for playback or a finished mark.
    [[nodiscard]] static QString progressCreatedNotification();

    // ---- Progress records --------------------------------------------------------------------

    // Lookups; none when nothing matches or the store cannot be read.
    [[nodiscard]] OfflineProgressPtr progressEntityForEpisode(const QString &episodeId);
    [[nodiscard]] OfflineProgressPtr progressEntityForItem(const QString &itemId);
    [[nodiscard]] OfflineProgressPtr progressEntityForPlayableItem(const PlayableItem &item);
    // Every record in one fetch, by item id and by episode id, for lists that look up many items
    // at once. Where records share an id the first in store order stands, as with the lookups
    // above (an episode record's item id is its podcast's). Empty when the store cannot be read.
    [[nodiscard]] QHash<QString, OfflineProgressPtr> progressEntitiesByItem();
    [[nodiscard]] QHash<QString, OfflineProgressPtr> progressEntitiesByEpisode();
    // The record of the item (by episode id when given, else by item id), made, stored and
    // announced when there is none.
    OfflineProgressPtr getOrCreateProgressEntity(const QString &itemId, const std::optional<QString> &episodeId);
    // Writes a playback position. `success` tells whether the report to the server went through:
    // the record is then synced, else cached for the next synchronisation. A duration of 0 (or a
    // value that is not a finite number) stores the progress fraction 0.
    void updateProgressEntity(const QString &itemId, const std::optional<QString> &episodeId,
                              double currentTime, double duration, bool success);
    // Marks the record synced once the server has taken a report of this position, when the record
    // still holds it (a later write, a newer report or a mark, is not what the server got).
    void markProgressSynced(const QString &itemId, const std::optional<QString> &episodeId, double currentTime,
                            double duration);
    // Marks the item's record finished (progress 1, position at its duration) or unfinished
    // (both 0), as synced and last updated now.
    void setProgressFinished(const PlayableItem &item, bool finished);
    // Marks the item locally, then tells the server. When the server refuses, the record is left
    // cached (so the next synchronisation pushes it) and the server's error is thrown.
    QCoro::Task<void> setFinished(PlayableItemPtr item, bool finished);
    QCoro::Task<void> setFinished(PlayableItemPtr item, bool finished, AudiobookshelfClient &client);

    // Every record, oldest last update first. Throws StoreError.
    [[nodiscard]] QList<OfflineProgressPtr> getProgressEntities();
    // Every record of one type. Throws StoreError.
    [[nodiscard]] QList<OfflineProgressPtr> getProgressEntitiesByType(OfflineProgress::ProgressType type);
    // Deletes every record. Throws StoreError when the records cannot be read or deleted.
    void deleteProgressEntities();
    // Deletes every record of one type. Throws StoreError.
    void deleteProgressEntitiesByType(OfflineProgress::ProgressType type);

    // At start: reads the server's progress, pushes each cached record that is newer than the
    // server's for its item or episode (an older one gives way to the server's), then replaces the
    // synced records by the server's progress in one transaction, once the server has answered.
    // False at the first step that fails, the import included (after printing the error on
    // standard output), with the records as they were; a record that cannot be sent at all is
    // skipped and stays cached.
    QCoro::Task<bool> syncCachedProgress();
    QCoro::Task<bool> syncCachedProgress(AudiobookshelfClient &client);
    // Merges the server's entries into the records. False when the store did not take them all
    // (logged).
    [[nodiscard]] bool importProgress(const QList<ServerRecords::MediaProgress> &entries);

    // ---- Downloaded items (queries) ----------------------------------------------------------

    // Throw StoreError when the store cannot be read.
    [[nodiscard]] QList<AudiobookPtr> getAudiobooks();
    // Audiobooks whose name contains the query, ignoring case and accents.
    [[nodiscard]] QList<AudiobookPtr> searchAudiobooks(const QString &query);
    // Throws StoreError, or Error(missing) when there is no such record.
    [[nodiscard]] OfflineAudiobookPtr getOfflineAudiobook(const QString &id);
    [[nodiscard]] AudiobookPtr getAudiobook(const QString &id);
    // Throw Error(missing) when there is no such record or the store cannot be read.
    [[nodiscard]] OfflinePodcastPtr getOfflinePodcast(const QString &id);
    [[nodiscard]] OfflineEpisodePtr getOfflineEpisode(const QString &id);
    // Every podcast with downloaded episodes. Throws StoreError, or Error(missing) when an
    // episode's podcast record is gone.
    [[nodiscard]] QList<PodcastEpisodes> getPodcasts();
    // The records whose podcast has that id, in the given order.
    [[nodiscard]] static QList<OfflineEpisodePtr> episodesOfPodcast(const QList<OfflineEpisodePtr> &episodes,
                                                                    const QString &podcastId);
    // The podcast ids of the records, each once, in the order they first appear.
    [[nodiscard]] static QStringList podcastIdsOf(const QList<OfflineEpisodePtr> &episodes);

    // The conditions of the three lookups by id.
    [[nodiscard]] static Predicate getOfflineAudiobookPredicate(const QString &id);
    [[nodiscard]] static Predicate getOfflineEpisodePredicate(const QString &id);
    [[nodiscard]] static Predicate getOfflinePodcastPredicate(const QString &id);

    // ---- Tracks, chapters, download overview -------------------------------------------------

    // Stores the item's chapters in place of any stored before. Throws StoreError.
    void storeChapters(const QList<PlayableItem::Chapter> &chapters, const QString &itemId);
    // The item's chapters; empty when there are none or the store cannot be read.
    [[nodiscard]] QList<PlayableItem::Chapter> getChapters(const QString &itemId);
    // The parent's track records, in the store's order. Throws StoreError.
    [[nodiscard]] QList<OfflineTrackPtr> getTracks(const QString &parentId);
    // The same as audio tracks for local playback (codec, MIME type and content URL "unknown").
    [[nodiscard]] QList<PlayableItem::AudioTrack> getAudioTracks(const QString &parentId);
    // Whether the track has a server path to stream from: not one of getAudioTracks, which are
    // played from their files only.
    [[nodiscard]] static bool hasContentPath(const PlayableItem::AudioTrack &track);
    // The local file of the parent's track with the track's index. Throws StoreError, or
    // Error(missing) when the parent has no such track.
    [[nodiscard]] QUrl getTrackURL(const QString &parentId, const PlayableItem::AudioTrack &track);
    // For every downloaded audiobook its tracks in place and in all, for every podcast with
    // downloaded episodes its episodes in place and in all. Tracks whose item record is gone are
    // left out. Throws StoreError.
    [[nodiscard]] DownloadStatus getDownloadStatus();

    // ---- Download state of one item ----------------------------------------------------------

    // Never throw.
    [[nodiscard]] OfflineStatus offlineStatus(const QString &parentId);
    // The status of every item that has track records (all others are none), in one read; empty
    // when the store cannot be read.
    [[nodiscard]] QHash<QString, OfflineStatus> offlineStatuses();
    [[nodiscard]] bool isFirstTrackDownloaded(const QString &parentId);
    // The track of a transfer. Throws StoreError, or Error(missing).
    [[nodiscard]] OfflineTrackPtr getTrackByDownloadReference(qint64 downloadReference);

    // Posted with the item's id as object when the download state of an item changed (by the
    // download manager).
    [[nodiscard]] static QString downloadUpdatedNotification();

    // The store's one context.
    [[nodiscard]] static ModelContext &context();

private:
    OfflineManager() = default;
};
