#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

struct mpv_handle;
struct mpv_event;
class QNetworkAccessManager;
class QNetworkReply;

namespace Platform {

class QueuePlayer;

// One entry of a queue player: a file or stream to play, with the HTTP headers to send for it.
// Made by the caller, then handed to QueuePlayer::appendItem; the player fills in its duration
// and buffering state. Main thread.
class PlayerItem {
public:
    using Header = QPair<QByteArray, QByteArray>;

    explicit PlayerItem(QUrl url, QList<Header> httpHeaders = {});

    [[nodiscard]] const QUrl &url() const { return m_url; }
    [[nodiscard]] const QList<Header> &httpHeaders() const { return m_httpHeaders; }
    // Seconds; not finite until the media has been opened.
    [[nodiscard]] double duration() const { return m_duration; }
    // True while this is the current item, its media is open and playback is not waiting for
    // the network cache.
    [[nodiscard]] bool isPlaybackLikelyToKeepUp() const { return m_loaded && !m_pausedForCache; }

private:
    friend class QueuePlayer;

    QUrl m_url;
    QList<Header> m_httpHeaders;
    double m_duration = std::numeric_limits<double>::quiet_NaN();
    bool m_loaded = false;
    bool m_pausedForCache = false;
};

using PlayerItemPtr = std::shared_ptr<PlayerItem>;

// A queue of player items played one after the other through one libmpv handle.
//
// The rate works like a phone platform's player: play() sets the rate to the default rate and
// pause() sets it to 0; any rate above 0 plays (with pitch kept), also while the queue is empty,
// so that items appended later start at once. When an item plays to its end the queue drops it
// and moves on to the next by itself, and "PlayerItemDidPlayToEndTime" is posted on the default
// notification centre (main thread, synchronously, no object). An item that fails (it cannot be
// opened, or its stream fails) posts "PlayerItemFailedToPlayToEndTime" instead; the queue then
// goes on with the next item as it would at an end, unless the listener stops it. Both carry the
// seconds the item had played to under itemPositionKey: a stream that breaks off (and stays off
// through the network layer's reconnects) reaches its "end" early, which only the listener, who
// knows how long the item is, can tell. An item that is removed or replaced posts nothing. Seeks
// may be issued before the current item has opened; they apply as soon as it has.
//
// Audio goes to the output named by the user default "audioOutput" (an mpv audio output such as
// "pulse", "alsa" or "null"); unset or empty means mpv's own choice, and a machine without any
// audio device falls back to the null output. TLS certificates are verified. Redirects of a stream
// are followed only as keepsCredentialsSafe allows (SafeRedirects.h): before mpv opens a stream the
// player asks the server for it (HEAD, with the item's headers) and hands mpv the address it ends
// at, and mpv itself follows none (it would take the item's headers along to any server). mpv's
// log lines reach the "AudioPlayer" log with URLs redacted. Main thread only.
class QueuePlayer : public QObject {
    Q_OBJECT
public:
    // Name of the notification posted when an item has played to its end.
    static const QString didPlayToEndTimeNotification;
    // Name of the notification posted when an item failed, and the user-info key of both.
    static const QString failedToPlayToEndTimeNotification;
    static const QString itemPositionKey;

    explicit QueuePlayer(QObject *parent = nullptr);
    ~QueuePlayer() override;

    QueuePlayer(const QueuePlayer &) = delete;
    QueuePlayer &operator=(const QueuePlayer &) = delete;

    // False when libmpv could not be set up (logged); the player then plays nothing.
    [[nodiscard]] bool isValid() const { return m_mpv != nullptr; }

    void play();
    void pause();
    // The current rate: 0 while paused.
    [[nodiscard]] float rate() const { return m_rate; }
    // Any value above 0 plays at that rate; 0 or below pauses.
    void setRate(float rate);
    // The rate play() uses; 1 unless changed.
    [[nodiscard]] float defaultRate() const { return m_defaultRate; }
    void setDefaultRate(float rate);

    // The item being played, or none when the queue is empty.
    [[nodiscard]] PlayerItemPtr currentItem() const;
    // The queue, current item first.
    [[nodiscard]] QList<PlayerItemPtr> items() const;
    // Seconds into the current item: not finite without one, the target while a seek is under
    // way, 0 while the item is still opening.
    [[nodiscard]] double currentTime() const;

    // Appends an item at the end of the queue. An item already queued is ignored.
    void appendItem(const PlayerItemPtr &item);
    // Empties the queue and stops. Unfinished seeks complete with finished = false.
    void removeAllItems();

    // Moves within the current item (seconds, exact). The completion, if any, runs on the main
    // thread from the event loop: finished = true once playback has restarted at the new time,
    // false when a later seek, removeAllItems or the end of the item came first, or there is no
    // current item.
    void seek(double seconds, std::function<void(bool finished)> completion = {});

    // Calls `observer` with the current time on the main thread every `interval` seconds of
    // media time while playing, and also when playback starts, pauses, jumps or moves to another
    // item, until `context` is destroyed.
    void addPeriodicTimeObserver(double interval, QObject *context, std::function<void(double seconds)> observer);

    // Reads an mpv property of the running player as text (tests and diagnostics).
    [[nodiscard]] std::optional<QString> mpvProperty(const char *name) const;

private:
    struct Entry {
        qint64 mpvId = 0;
        PlayerItemPtr item;
    };
    struct PendingSeek {
        double target = 0;
        std::function<void(bool)> completion;
        quint64 serial = 0;
        bool issued = false;   // the seek command has been sent to mpv
        bool accepted = false; // mpv has answered the command: the next restart is ours
    };
    struct TimeObserver {
        double interval = 0.5;
        QPointer<QObject> context;
        std::function<void(double)> callback;
        std::optional<qint64> lastSlot;
    };

    static void wakeup(void *self);
    void drainEvents();
    void handleEvent(const mpv_event &event);
    void handleLogMessage(const mpv_event &event);
    void handleStartFile(qint64 entryId);
    void handleEndFile(qint64 entryId, int reason, int error);
    void handleFileLoaded();
    void handlePlaybackRestart();
    void handleCommandReply(quint64 serial, int error);
    void handleLoadHook(quint64 hookId);

    void applyRate();
    void issuePendingSeek();
    void finishSeek(bool finished);
    void notifyTimeObservers(bool force);
    [[nodiscard]] Entry *currentEntry();
    [[nodiscard]] const Entry *currentEntry() const;
    [[nodiscard]] double readDoubleProperty(const char *name) const;

    mpv_handle *m_mpv = nullptr;
    std::atomic_bool m_wakeupPending = false;
    QNetworkAccessManager *m_network = nullptr; // for the redirects of streams, made when needed
    QPointer<QNetworkReply> m_resolving;        // the stream mpv waits for (handleLoadHook)

    std::vector<Entry> m_queue;
    // mpv's entry that is playing now (it may be one that we have dropped already).
    std::optional<qint64> m_playingEntryId;
    bool m_restarted = false; // playback has (re)started in the current file since it opened
    double m_position = 0;

    float m_rate = 0;
    float m_defaultRate = 1;

    std::optional<PendingSeek> m_seek;
    quint64 m_nextSerial = 1;

    std::vector<TimeObserver> m_timeObservers;
};

} // namespace Platform
