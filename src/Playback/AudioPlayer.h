#pragma once

#include "Base/Model/Item.h"
#include "Platform/QueuePlayer.h"
#include "Playback/PlaybackReporter.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>


// The one audio player of the process. It plays one audiobook or episode at a time as a single
// timeline laid over the item's tracks, through one queue player (libmpv), and keeps the
// now-playing information, the remote commands (MPRIS), the sleep timer and the progress reporter
// of the current playback up to date.
//
// Screens read `item()`, `chapters()`, `buffering()` and `remainingSleepTimerTime()` and refresh
// when one of the five notifications arrives; everything else goes through the operations.
//
// Threads: the player and all its state belong to the main thread. Every write of its state and
// every notification happens there; the queue rebuild and the cover loader are coroutines that
// resume on the main thread.
class AudioPlayer : public QObject {
    Q_OBJECT
public:
    // Posted without object, from the event loop after the operation has returned.
    static const QString startStopNotification;          // "io.qvb.hearthlark.startStop"
    static const QString playPauseNotification;          // "io.qvb.hearthlark.playPause"
    static const QString currentTimeChangedNotification; // "io.qvb.hearthlark.currentTime.changed"
    // Posted without object before the operation returns.
    static const QString rateChangedNotification;        // "io.qvb.hearthlark.rate.changed"
    static const QString sleepTimerChangedNotification;  // "io.qvb.hearthlark.sleeptimer.changed"

    // Made on first use (main thread) and kept for the life of the process.
    static AudioPlayer &shared();

    ~AudioPlayer() override;
    AudioPlayer(const AudioPlayer &) = delete;
    AudioPlayer &operator=(const AudioPlayer &) = delete;

    // ---- State read by the screens

    [[nodiscard]] const PlayableItemPtr &item() const { return m_item; }
    [[nodiscard]] const QList<PlayableItem::AudioTrack> &tracks() const { return m_tracks; }
    [[nodiscard]] const QList<PlayableItem::Chapter> &chapters() const { return m_chapters; }
    [[nodiscard]] std::optional<qint64> activeAudioTrackIndex() const { return m_activeAudioTrackIndex; }
    [[nodiscard]] std::optional<qint64> activeChapterIndex() const { return m_activeChapterIndex; }
    [[nodiscard]] bool buffering() const { return m_buffering; }
    [[nodiscard]] std::optional<double> remainingSleepTimerTime() const { return m_remainingSleepTimerTime; }
    [[nodiscard]] const QVariantMap &nowPlayingInfo() const { return m_nowPlayingInfo; }
    [[nodiscard]] const std::shared_ptr<PlaybackReporter> &playbackReporter() const { return m_playbackReporter; }
    [[nodiscard]] bool enableChapterTrack() const { return m_enableChapterTrack; }
    [[nodiscard]] std::optional<qint64> skipBackwardsInterval() const { return m_skipBackwardsInterval; }
    [[nodiscard]] std::optional<qint64> skipForwardsInterval() const { return m_skipForwardsInterval; }
    // True while a seek into another track is being carried out.
    [[nodiscard]] bool rebuildPending() const { return m_pendingSeekTime.has_value(); }
    // What went wrong with the audio, as a localization key for the screens ("player.error.stream"
    // when the stream broke off and playback paused where it was, "player.error.start" when the
    // audio of a start could not be opened); none while all is well. Posted with play/pause.
    [[nodiscard]] const std::optional<QString> &playbackError() const { return m_playbackError; }
    // Number of entries in the memo of summed track durations.
    [[nodiscard]] qsizetype cacheSize() const { return m_cache.size(); }
    [[nodiscard]] std::optional<double> cachedValue(const QString &key) const;
    // The platform player (tests and diagnostics).
    [[nodiscard]] Platform::QueuePlayer &queuePlayer() { return *m_audioPlayer; }

    // ---- Transport

    // Replaces the current item and plays it from `startTime`. An empty track list changes
    // nothing (the reporter is dropped without a report); a start time at or past the end (or
    // tracks without duration) stops the player.
    void startPlayback(PlayableItemPtr item, QList<PlayableItem::AudioTrack> tracks,
                       QList<PlayableItem::Chapter> chapters, double startTime,
                       std::shared_ptr<PlaybackReporter> reporter);
    // Ends once the audio of the latest start plays: true then; false when that start failed (its
    // audio could not be opened), stopped or was replaced by another, or when it is still not
    // playing after `timeout`, which stops the player: a start nobody hears is no start.
    QCoro::Task<bool> audioStarted(std::chrono::milliseconds timeout);
    // Before another item's session is opened: the current playback's server session is closed
    // (its closing report, local record first) and the playback goes on reporting as progress
    // updates, so that it keeps its place on the server whether the next start works or not.
    // Ends when the server has answered the close; nothing to do without a session.
    QCoro::Task<void> closeServerSession();
    // Drops the item and empties the queue; the reporter sends its closing report.
    void stopPlayback();
    void setPlaying(bool playing);
    [[nodiscard]] bool playing() const;
    void setPlaybackRate(float rate);
    [[nodiscard]] float getPlaybackRate() const;
    // Seconds of playback before the player pauses; none clears the timer.
    void setSleepTimer(std::optional<double> seconds);

    // ---- Timeline

    // Moves to an item time, or with `chapterRelative` to that time after the start of the
    // active chapter.
    void seek(double time, bool chapterRelative);
    [[nodiscard]] double getCurrentTime();
    [[nodiscard]] double getDuration();
    [[nodiscard]] QList<PlayableItem::AudioTrack> getTracksAfter(double time) const;

    // ---- Chapters

    [[nodiscard]] std::optional<PlayableItem::Chapter> getChapter() const;
    [[nodiscard]] double getChapterDuration();
    [[nodiscard]] double getChapterCurrentTime();
    void updateChapterIndex();

    // ---- Settings

    // Reads "skipBackwardsInterval" and "skipForwardsInterval"; 0 or unset becomes 30, written
    // back.
    void updateSkipIntervals();

    // ---- Quitting

    // For the app's quit paths (window close, SIGTERM, logout): takes the current position into
    // the local progress record at once, sends the closing report of the current playback and
    // waits for it (and for closing reports still under way) at most `wait`. Playback is left as
    // it is. Main thread; runs the event loop while it waits.
    void prepareForQuit(std::chrono::milliseconds wait = std::chrono::seconds(3));

    // The body of the periodic tick (every 0.5 s of playback).
    void tick();

Q_SIGNALS:
    // The latest start's audio began to play, or the start failed, stopped or was replaced.
    void startStateChanged();

private:
    AudioPlayer();

    enum class StartState { none, opening, playing, failed };

    struct QueuedTrack {
        Platform::PlayerItemPtr item;
        qint64 position = 0;
    };

    void setupObservers();
    void setupTimeObserver();
    void setupRemoteControls();
    void setupAudioSession();
    void trackDidPlayToEnd(const QVariantMap &userInfo);
    void trackFailed(const QVariantMap &userInfo);
    void setStartState(StartState state);
    void interruption(const QVariantMap &userInfo);
    void settingsChanged();
    void applicationWillTerminate();

    QCoro::Task<void> rebuildQueue(PlayableItemPtr item, PlayableItem::AudioTrack track,
                                   QList<std::pair<PlayableItem::AudioTrack, qint64>> following, double time,
                                   qint64 position, quint64 generation);
    [[nodiscard]] Platform::PlayerItemPtr getAVPlayerItem(const PlayableItemPtr &item,
                                                          const PlayableItem::AudioTrack &track) const;
    [[nodiscard]] QString itemKey() const;
    [[nodiscard]] QString trackKey() const;
    // Abandons a rebuild under way.
    void cancelRebuild();
    [[nodiscard]] bool chapterTracking() const;
    void finishedItem();

    void resetNowPlayingInfo();
    void updateNowPlayingTitle();
    void updateNowPlayingProgress();
    void updateNowPlayingArtwork();
    QCoro::Task<void> loadArtwork(PlayableItemPtr item, quint64 startSerial);
    void publishNowPlayingInfo();

    PlayableItemPtr m_item;
    QList<PlayableItem::AudioTrack> m_tracks;
    QList<PlayableItem::Chapter> m_chapters;
    std::optional<qint64> m_activeAudioTrackIndex;
    std::optional<qint64> m_activeChapterIndex;
    std::unique_ptr<Platform::QueuePlayer> m_audioPlayer;
    bool m_buffering = false;
    QVariantMap m_nowPlayingInfo;
    std::shared_ptr<PlaybackReporter> m_playbackReporter;
    QHash<QString, double> m_cache;
    bool m_enableChapterTrack = false;
    std::optional<qint64> m_skipBackwardsInterval;
    std::optional<qint64> m_skipForwardsInterval;
    std::optional<double> m_remainingSleepTimerTime;

    // The item time a rebuild under way is moving to; none when no rebuild runs.
    std::optional<double> m_pendingSeekTime;
    // Whether that rebuild ends playing.
    bool m_pendingPlaying = false;
    // Where a broken-off stream left playback: the queue is empty and a play builds it again
    // from here.
    std::optional<double> m_resumeTime;
    std::optional<QString> m_playbackError;
    // How far the latest start got.
    StartState m_startState = StartState::none;
    // Counts rebuilds, starts and stops: a rebuild that finds another value gives up.
    quint64 m_rebuildGeneration = 0;
    // Counts starts and stops: a cover loaded for an earlier item is dropped.
    quint64 m_startSerial = 0;
    // What the last rebuild appended, with each item's position in `m_tracks`.
    std::vector<QueuedTrack> m_queued;
};
