#pragma once

#include "Platform/QueuePlayerEngine.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace Platform {

// A queue of player items played one after the other through the audio engine (libmpv).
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
// audio device falls back to the null output, which audioOutputUnavailableNotification tells
// (unless "null" was asked for). TLS certificates are verified. Redirects of a stream
// are followed only as keepsCredentialsSafe allows (SafeRedirects.h): before mpv opens a stream the
// player asks the server for it (HEAD, with the item's headers) and hands mpv the address it ends
// at, and mpv itself follows none (it would take the item's headers along to any server). mpv's
// log lines reach the "AudioEngine" log with URLs redacted (with its info lines switched on, mpv
// says more), and the mixer lists the audio under the app's name. Main thread only.
//
// The engine lives in a module of its own, loaded the first time an item is appended (or its
// state is asked for): until then the queue is empty and nothing of libmpv is in the process.
// prepareEngine() starts loading it off the main thread ahead of that.
class QueuePlayer : public QObject, private QueuePlayerEngine::Client {
    Q_OBJECT
public:
    // Name of the notification posted when an item has played to its end.
    static const QString didPlayToEndTimeNotification;
    // Name of the notification posted when an item failed, and the user-info key of both.
    static const QString failedToPlayToEndTimeNotification;
    static const QString itemPositionKey;
    // Name of the notification posted (from the event loop, no object) when playback starts or
    // restarts on mpv's null output though another output, or mpv's own choice, was configured:
    // no audio device could be opened, and nobody hears it.
    static const QString audioOutputUnavailableNotification;

    explicit QueuePlayer(QObject *parent = nullptr);
    ~QueuePlayer() override;

    QueuePlayer(const QueuePlayer &) = delete;
    QueuePlayer &operator=(const QueuePlayer &) = delete;

    // Starts loading the audio module on a worker thread, if it is not loaded yet, so that the
    // first item appended does not wait for it (a playback about to start calls it).
    static void prepareEngine();
    // One more folder to look for the audio module in, after the program's own: for tests and
    // benchmarks, which run from folders of their own. Before the first use of any player.
    static void addEngineFolder(const QString &folder);

    // Tests: the players made from now on verify TLS streams against the certificate authorities
    // in this PEM file instead of the system's (verification itself stays on); empty: the
    // system's again.
    static void setCertificateAuthorityFile(const QString &path);

    // False when the audio engine could not be loaded or set up (logged); the player then plays
    // nothing. Loads the engine.
    [[nodiscard]] bool isValid();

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

    // Reads an mpv property of the running player as text (tests and diagnostics). Loads the
    // engine.
    [[nodiscard]] std::optional<QString> mpvProperty(const char *name);

private:
    struct TimeObserver {
        double interval = 0.5;
        QPointer<QObject> context;
        std::function<void(double)> callback;
        std::optional<qint64> lastSlot;
    };

    // The engine, loaded on first use; null when it cannot be.
    QueuePlayerEngine *engine();

    void engineItemEnded(bool failed, double playedTo) override;
    void engineTimeChanged(bool jumped) override;
    void engineResolveStream(const QUrl &url, const QList<PlayerItem::Header> &headers,
                             std::function<void(std::optional<QUrl> target)> resolved) override;
    void engineLog(QtMsgType type, const QString &message) override;
    void engineLibraryLog(QtMsgType type, const QString &message) override;
    [[nodiscard]] QString printableUrl(const QUrl &url) const override;

    void notifyTimeObservers(bool force);

    std::unique_ptr<QueuePlayerEngine> m_engine;
    bool m_engineTried = false;
    QString m_audioOutput; // as configured
    std::weak_ptr<PlayerItem> m_silentItem; // the last item that played to no output
    QNetworkAccessManager *m_network = nullptr; // for the redirects of streams, made when needed
    QPointer<QNetworkReply> m_resolving;        // the stream the engine waits for

    float m_rate = 0;
    float m_defaultRate = 1;

    std::vector<TimeObserver> m_timeObservers;
};

} // namespace Platform
