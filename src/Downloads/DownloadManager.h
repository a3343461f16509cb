#pragma once

#include "Base/Model/Item.h"
#include "Offline/DocumentsFolder.h"
#include "Offline/ModelStore.h"
#include "Offline/OfflineItems.h"
#include "Offline/OfflineTrack.h"
#include "Platform/BackgroundDownloadSession.h"

#include <QCoro/QCoroTask>

#include <QObject>
#include <QHash>
#include <QSet>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

class AudiobookshelfClient;

// Owns the files of downloads and the background download session, and downloads and removes
// whole items (their records in the offline store, their files and transfers).
//
// Layout, below the documents folder (DocumentsFolder, apart from the session's own folder):
// covers in "images", audio in "tracks", and a finished transfer between its two stages under its
// task identifier.
//
// A download that fails once its transfers run (a transfer fails for good, or a file cannot be
// put into place) gives the item up, so that it can be downloaded again, and says why through
// downloadFailedNotification(). The files of its tracks that were in place, and of those still
// arriving, stay where they belong: the next download of the item takes them as they are.
//
// Threads: the session's callbacks arrive on its own thread; they only move the finished file
// aside and hand everything else (records, notifications) to the main thread.
class DownloadManager : public QObject, private Platform::BackgroundDownloadDelegate {
    Q_OBJECT
public:
    // What a cover download or a file operation of this manager throws. The text holds no URL.
    class FileError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Settings of the shared instance; tests and benchmarks change them before its first use.
    struct Options {
        // The client whose server URL and token the downloads use; the shared client when null.
        AudiobookshelfClient *client = nullptr;
        // How long a transfer may go without data.
        std::chrono::milliseconds transferTimeout{std::chrono::seconds(60)};
        // How often a lost connection is taken up again, and after how long.
        int maximumRetries = 2;
        std::chrono::milliseconds retryDelay{std::chrono::seconds(1)};
    };
    // False (and nothing changes) once the shared instance exists.
    static bool configure(const Options &options);

    // Posted on the main thread when a download gives its item up: the object is the item's id;
    // the user info holds the item's name (failedNameKey), why the transfer failed as a number of
    // Platform::DownloadError::Kind (failedCauseKey) and the server's HTTP status, or 0
    // (failedStatusKey).
    [[nodiscard]] static QString downloadFailedNotification();
    static constexpr const char *failedNameKey = "name";
    static constexpr const char *failedCauseKey = "cause";
    static constexpr const char *failedStatusKey = "httpStatus";

    // Made on first use, on the main thread: opens the background session (which takes up the
    // transfers of the last run), learns the documents folder and creates "images" and "tracks"
    // in it. A documents folder that cannot be made stops the app.
    static DownloadManager &shared();

    [[nodiscard]] const QUrl &documentsURL() const { return m_documents.url(); }
    [[nodiscard]] AudiobookshelfClient &client() const;
    [[nodiscard]] Platform::BackgroundDownloadSession &session() const { return *m_session; }

    // Pure path building (DocumentsFolder); the file need not exist. An unsafe id or extension
    // gives an empty URL.
    [[nodiscard]] QUrl coverURL(const QString &itemId) const { return m_documents.coverURL(itemId); }
    [[nodiscard]] QUrl trackURL(const OfflineTrack &track) const { return m_documents.trackURL(track); }
    // The same for a track record's id and extension before the record exists.
    [[nodiscard]] QUrl trackURL(const QString &trackId, const QString &fileExtension) const
    {
        return m_documents.trackURL(trackId, fileExtension);
    }

    // A suspended transfer of the track's audio at the server's track address
    // (ServerAddress::trackUrl). The caller records its identifier, then resumes it.
    [[nodiscard]] std::shared_ptr<Platform::BackgroundDownloadTask> downloadTrack(const PlayableItem::AudioTrack &track);
    [[nodiscard]] std::shared_ptr<Platform::BackgroundDownloadTask> downloadTrack(const PlayableItem::AudioTrack &track,
                                                                                const AudiobookshelfClient &client);
    // Fetches the image (AudiobookshelfClient::fetchImage: the token only to the server) and
    // stores it as the item's cover; nothing when there is no image. Throws FileError when the
    // fetch fails or the file cannot be put into place; an earlier cover stays then. Main thread.
    QCoro::Task<void> downloadCover(QString itemId, std::optional<Item::Image> image);

    // Deletes the item's cover file; false when there was none or it could not be removed.
    bool removeCover(const QString &itemId);
    // Deletes the track's file; failures are ignored.
    void removeTrackFile(const OfflineTrack &track);
    // Empties the documents folder (and nothing outside it), then creates "images" and "tracks"
    // again. Throws FileError at the first entry that cannot be removed.
    void removeAllFiles();
    // Creates "images" and "tracks" inside the documents folder; false when one cannot be made.
    bool createDirectories();

    // ---- Downloading items -------------------------------------------------------------------

    // Fetch the item, store its records (and cover), then start one transfer per track; they
    // return once the transfers are started. An item already stored, or one whose download is
    // under way, is refused with an error log and a normal return. Throw the client's errors, the
    // cover's errors, StoreError, or OfflineManager::Error(fetchFailed) for an item of the wrong
    // kind or one whose ids or file extensions are not plain file names; records made before a
    // failure are taken back (for an episode, a podcast record made on the way stays).
    QCoro::Task<void> downloadAudiobook(QString audiobookId);
    QCoro::Task<void> downloadEpisode(QString episodeId, QString podcastId);
    // The podcast's record, made with its cover when there is none yet.
    QCoro::Task<OfflinePodcastPtr> getOrCreatePodcast(QString podcastId);
    // Makes one track record per track and starts its transfer; a track whose file is already in
    // place (left by an earlier try that failed) gets its record without one. Throws StoreError.
    void downloadTracks(const QString &parentId, const QList<PlayableItem::AudioTrack> &tracks,
                        OfflineTrack::ParentType type);

    // ---- Removal of downloads (failures are swallowed step by step) --------------------------

    // Each posts OfflineManager::downloadUpdatedNotification() with the item's id.
    void removeAudiobook(const QString &audiobookId);
    void removeEpisode(const QString &episodeId);
    // Throws StoreError when the episode records cannot be listed.
    void removePodcast(const QString &podcastId);
    // Every downloaded item and file; progress records stay.
    void removeAllDownloads();

private:
    DownloadManager();

    // Session callbacks, on the session's thread.
    void didFinishDownloading(Platform::BackgroundDownloadSession &session,
                              const Platform::BackgroundDownloadTask &task, const QString &location) override;
    void didComplete(Platform::BackgroundDownloadSession &session, const Platform::BackgroundDownloadTask &task,
                     const std::optional<Platform::DownloadError> &error) override;

    // Main thread.
    void placeTrack(quint64 identifier, const QString &holdingPath);
    void failTrack(quint64 identifier, const Platform::DownloadError &error);
    // Gives up the item of a track that failed: its records go, its track files stay for the next
    // try (also those still arriving), and downloadFailedNotification() is posted.
    void giveUp(const OfflineTrack &failed, const Platform::DownloadError &error);
    void takeUpUnfinishedRecords(const QList<quint64> &pendingTasks);

    enum class TrackFiles { remove, keep };
    void removeAudiobook(const QString &audiobookId, TrackFiles files);
    void removeEpisode(const QString &episodeId, TrackFiles files);

    [[nodiscard]] QString holdingPath(quint64 identifier) const;
    // The offline store's one context, which holds the records of the downloads.
    [[nodiscard]] static ModelContext &context();

    const DocumentsFolder &m_documents;
    // Transfers created by this run (main thread): their records are never settled at start.
    QSet<quint64> m_tasksOfThisRun;
    // Transfers still running for an item that was given up, with the track file each belongs in
    // (main thread).
    QHash<quint64, QString> m_keptForNextTry;
    AudiobookshelfClient *m_client = nullptr;
    std::chrono::milliseconds m_transferTimeout;
    std::unique_ptr<Platform::BackgroundDownloadSession> m_session;
};
