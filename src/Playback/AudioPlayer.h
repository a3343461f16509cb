#pragma once

#include "Base/Model/Item.h"
#include "Base/Model/ItemHandle.h"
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
// Screens read the player's state through its properties (QML: the singleton `Player`), each with
// a change signal, and act through the operations. A signal is sent when the operation that changed
// the value is over (a start, which stops the item before it, sends one item change), the position
// on every tick and every seek; `seeked` tells a seek apart from playback moving on. The five
// notifications are posted as they always were.
//
// Threads: the player and all its state belong to the main thread. Every write of its state and
// every notification happens there; the queue rebuild and the cover loader are coroutines that
// resume on the main thread.
class AudioPlayer : public QObject {
    Q_OBJECT
    Q_PROPERTY(ItemHandle item READ itemHandle NOTIFY itemChanged)
    Q_PROPERTY(bool hasItem READ hasItem NOTIFY itemChanged)
    // The item's chapters as ChapterValue, in timeline order.
    Q_PROPERTY(QVariantList chapters READ chapterValues NOTIFY itemChanged)
    // The item plays (also while a seek into another track is under way that ends playing).
    Q_PROPERTY(bool playing READ playingState NOTIFY playingChanged)
    // Seconds on the whole item's timeline.
    Q_PROPERTY(double currentTime READ getCurrentTime NOTIFY currentTimeChanged)
    Q_PROPERTY(double duration READ getDuration NOTIFY durationChanged)
    // The active chapter (only with chapter tracking on and two chapters or more).
    Q_PROPERTY(bool hasChapter READ hasChapter NOTIFY chapterChanged)
    Q_PROPERTY(ChapterValue chapter READ chapterValue NOTIFY chapterChanged)
    // Within the active chapter; the whole item's values while none is active.
    Q_PROPERTY(double chapterCurrentTime READ getChapterCurrentTime NOTIFY currentTimeChanged)
    Q_PROPERTY(double chapterDuration READ getChapterDuration NOTIFY chapterChanged)
    // The rate playing uses (the default rate), also while paused.
    Q_PROPERTY(float rate READ getPlaybackRate NOTIFY rateChanged)
    Q_PROPERTY(bool sleepTimerRunning READ sleepTimerRunning NOTIFY sleepTimerChanged)
    // Seconds left; 0 while no timer runs.
    Q_PROPERTY(double remainingSleepTimerTime READ remainingSleepTimerSeconds NOTIFY sleepTimerChanged)
    Q_PROPERTY(qint64 skipBackwardsInterval READ skipBackwardsSeconds NOTIFY skipIntervalsChanged)
    Q_PROPERTY(qint64 skipForwardsInterval READ skipForwardsSeconds NOTIFY skipIntervalsChanged)
    Q_PROPERTY(bool buffering READ buffering NOTIFY bufferingChanged)
    // See playbackError(): the localization key, "" while all is well.
    Q_PROPERTY(QString playbackError READ playbackErrorKey NOTIFY playbackErrorChanged)

Q_SIGNALS:
    void itemChanged();
    void playingChanged();
    void currentTimeChanged();
    void durationChanged();
    void chapterChanged();
    void rateChanged();
    void sleepTimerChanged();
    void skipIntervalsChanged();
    void bufferingChanged();
    void playbackErrorChanged();
    // A seek was asked for (by a screen, a remote command or a start): `time` is the item time it
    // goes to. Playback moving on never sends it.
    void seeked(double time);

public:
    // Posted without object, from the event loop after the operation has returned.
    static const QString startStopNotification;          // "io.qvb.hearthlark.startStop"
    static const QString playPauseNotification;          // "io.qvb.hearthlark.playPause"
    static const QString currentTimeChangedNotification; // "io.qvb.hearthlark.currentTime.changed"
    // Posted without object before the operation returns.
    static const QString rateChangedNotification;        // "io.qvb.hearthlark.rate.changed"
    static const QString sleepTimerChangedNotification;  // "io.qvb.hearthlark.sleeptimer.changed"
    // Posted without object, from the event loop, each time playback paused or stopped for a
    // failure the listener must be told of; playbackError() names it.
    static const QString playbackFailedNotification;     // "io.qvb.hearthlark.playback.failed"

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
    // audio of a start could not be opened, "player.error.output" when no audio device could be
    // opened and playback paused at its position, "player.error.removed" when the download that
    // played was removed and the server, which would stream the rest, could not be reached); none
    // while all is well. Posted with play/pause.
    [[nodiscard]] const std::optional<QString> &playbackError() const { return m_playbackError; }
    // Number of entries in the memo of summed track durations.
    [[nodiscard]] qsizetype cacheSize() const { return m_cache.size(); }
    [[nodiscard]] std::optional<double> cachedValue(const QString &key) const;
    // The platform player (tests and diagnostics).
    [[nodiscard]] Platform::QueuePlayer &queuePlayer() { return *m_audioPlayer; }

    // The values of the properties above.
    [[nodiscard]] ItemHandle itemHandle() const { return ItemHandle(m_item); }
    [[nodiscard]] bool hasItem() const { return m_item != nullptr; }
    // Whether the item plays as the listener sees it: false without an item (the queue player's
    // rate outlives a stop), and while the queue is rebuilt for a seek, whether it ends playing
    // (the pause the rebuild makes is none the listener asked for).
    [[nodiscard]] bool playingState() const
    {
        if (!m_item)
            return false;
        if (m_resumePending)
            return true;
        if (m_handingOver)
            return m_handoverPlays;
        return rebuildPending() ? m_pendingPlaying : playing();
    }
    [[nodiscard]] QVariantList chapterValues() const;
    [[nodiscard]] bool hasChapter() const { return getChapter().has_value(); }
    [[nodiscard]] ChapterValue chapterValue() const;
    [[nodiscard]] bool sleepTimerRunning() const { return m_remainingSleepTimerTime.has_value(); }
    [[nodiscard]] double remainingSleepTimerSeconds() const { return m_remainingSleepTimerTime.value_or(0); }
    [[nodiscard]] qint64 skipBackwardsSeconds() const { return m_skipBackwardsInterval.value_or(30); }
    [[nodiscard]] qint64 skipForwardsSeconds() const { return m_skipForwardsInterval.value_or(30); }
    [[nodiscard]] QString playbackErrorKey() const { return m_playbackError.value_or(QString()); }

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
    // Plays on after a pause as the user asks (play buttons, the desktop's media keys, a play
    // request for the item): the server's progress of the item is read first (within
    // PlaybackReporter::serverReadDeadline), and when another device has listened since this
    // playback's last report, playback goes on from there. Meanwhile the player shows as playing;
    // a pause asked for then stands. Without an item, or playing, the same as setPlaying(true).
    void resume();
    QCoro::Task<void> resumeTask();
    // The negation of what the player shows: a pause, or resume().
    void togglePlaying();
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

    // The values behind the change signals, as last announced.
    struct AnnouncedState {
        PlayableItemPtr item;
        bool playing = false;
        double currentTime = 0;
        double chapterCurrentTime = 0;
        double duration = 0;
        std::optional<qint64> chapterIndex;
        double chapterDuration = 0;
        float rate = 1;
        std::optional<double> remainingSleepTimerTime;
        std::optional<qint64> skipBackwardsInterval;
        std::optional<qint64> skipForwardsInterval;
        bool buffering = false;
        std::optional<QString> playbackError;
    };
    // Held by each operation that changes state: when the outermost one ends, the signals of the
    // values that differ from the last announced ones are sent.
    class StateAnnouncement {
    public:
        explicit StateAnnouncement(AudioPlayer &player);
        ~StateAnnouncement();
        StateAnnouncement(const StateAnnouncement &) = delete;
        StateAnnouncement &operator=(const StateAnnouncement &) = delete;

    private:
        AudioPlayer &m_player;
    };
    [[nodiscard]] AnnouncedState currentState();
    void announceState();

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
    // Empties the queue and pauses at `at` for that failure (a play goes on from there), and
    // tells it.
    void pauseForFailure(double at, const QString &errorKey);
    void audioOutputUnavailable();
    // The download that plays is gone (or going): the rest streams from the server.
    void downloadChanged(const std::optional<QString> &itemId);
    // True when the tracks are those of a download (no server path) and its files are not all
    // there.
    [[nodiscard]] bool needsServerTracks();
    // Holds the place, opens a session for the item and goes on streaming from there (playing
    // when `play`); without the server, stays paused there and tells why.
    QCoro::Task<void> streamInsteadOfDownload(bool play);
    [[nodiscard]] quint64 beginHandover(bool play);
    // `tracks` of the session opened, empty when none could be.
    void finishHandover(quint64 serial, QList<PlayableItem::AudioTrack> tracks, const QString &sessionId);
    void setStartState(StartState state);
    void interruption(const QVariantMap &userInfo);
    void settingsChanged();
    void applicationWillTerminate();
    // setPlaying without dropping a resume under way (the end of a rebuild).
    void changePlaying(bool playing);
    [[nodiscard]] quint64 beginResume();
    void finishResume(quint64 serial, const std::shared_ptr<PlaybackReporter> &reporter,
                      const std::optional<ServerRecords::MediaProgress> &newer);
    // Goes on from a position of the server that overtakes this playback
    // (PlaybackReporter::isOvertakenBy), playing or paused as it was.
    void adoptServerPosition(double currentTime, double duration, qint64 lastUpdate);
    // After a synchronisation: the local record of the item may hold another device's newer place.
    void adoptSynchronisedProgress();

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
    // The download that played is being handed to streaming; whether playback goes on after.
    bool m_handingOver = false;
    bool m_handoverPlays = false;
    // A resume is reading the server's progress; counted, so that a later one or a pause wins.
    bool m_resumePending = false;
    quint64 m_resumeSerial = 0;
    // How far the latest start got.
    StartState m_startState = StartState::none;
    // Counts rebuilds, starts and stops: a rebuild that finds another value gives up.
    quint64 m_rebuildGeneration = 0;
    // Counts starts and stops: a cover loaded for an earlier item is dropped.
    quint64 m_startSerial = 0;
    // What the last rebuild appended, with each item's position in `m_tracks`.
    std::vector<QueuedTrack> m_queued;
    AnnouncedState m_announced;
    int m_announcementDepth = 0;
};
