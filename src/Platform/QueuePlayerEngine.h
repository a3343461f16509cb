#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace Platform {

// One entry of a queue player: a file or stream to play, with the HTTP headers to send for it.
// Made by the caller, then handed to QueuePlayer::appendItem; the player's engine fills in its
// duration and buffering state. Main thread.
class PlayerItem {
public:
    using Header = QPair<QByteArray, QByteArray>;

    explicit PlayerItem(QUrl url, QList<Header> httpHeaders = {})
        : m_url(std::move(url)), m_httpHeaders(std::move(httpHeaders))
    {
    }

    [[nodiscard]] const QUrl &url() const { return m_url; }
    [[nodiscard]] const QList<Header> &httpHeaders() const { return m_httpHeaders; }
    // Seconds; not finite until the media has been opened.
    [[nodiscard]] double duration() const { return m_duration; }
    // True while this is the current item, its media is open and playback is not waiting for
    // the network cache.
    [[nodiscard]] bool isPlaybackLikelyToKeepUp() const { return m_loaded && !m_pausedForCache; }

private:
    friend class QueuePlayerEngine;

    QUrl m_url;
    QList<Header> m_httpHeaders;
    double m_duration = std::numeric_limits<double>::quiet_NaN();
    bool m_loaded = false;
    bool m_pausedForCache = false;
};

using PlayerItemPtr = std::shared_ptr<PlayerItem>;

// The audio engine behind a QueuePlayer: the part that plays, built as a module of its own
// (libhearthlark-audio.so, over libmpv) so that the process loads libmpv and the many libraries
// it brings only once something is played. This header is the whole contract between the two:
// everything in it is inline, and the module links nothing of ours, only Qt Core and libmpv.
//
// The engine keeps the queue of items, their media state, the current time and seeks; the queue
// player in front of it keeps the rate, the time observers, the notifications and the log.
// Main thread.
class QueuePlayerEngine {
public:
    // How the engine reports to the queue player that owns it; every call on the main thread.
    class Client {
    public:
        // The current item has ended after playing to `playedTo` seconds, and the engine has
        // moved on to the next item: at the end of its media, or because it failed (it could
        // not be opened or its stream broke off; the failure has been logged).
        virtual void engineItemEnded(bool failed, double playedTo) = 0;
        // The current time moved on; `jumped` when playback started, restarted after a seek
        // or moved to another item.
        virtual void engineTimeChanged(bool jumped) = 0;
        // Before a stream opens: where `url`, asked for with `headers`, ends after the redirects
        // that may be followed with them. Calls `resolved` once on the main thread (none: keep
        // `url`; a refused redirect has been logged, and the stream will not open, as mpv
        // follows no redirect itself).
        virtual void engineResolveStream(const QUrl &url, const QList<PlayerItem::Header> &headers,
                                         std::function<void(std::optional<QUrl> target)> resolved) = 0;
        // A line for the audio player's log. URLs in it come from printableUrl().
        virtual void engineLog(QtMsgType type, const QString &message) = 0;
        // A line of the audio library's own log, for the audio engine's log (URLs in it are
        // redacted there).
        virtual void engineLibraryLog(QtMsgType type, const QString &message) = 0;
        // The form in which a URL may appear in a log line.
        [[nodiscard]] virtual QString printableUrl(const QUrl &url) const = 0;

    protected:
        ~Client() = default;
    };

    struct Options {
        // An mpv audio output ("pulse", "null", ...); empty lets mpv choose.
        QString audioOutput;
        QString userAgent;
        // The name the desktop's mixer lists the app's audio under.
        QString clientName;
        // The least level of the audio library's own log lines that are passed on (mpv's
        // names: "warn", "info", "v", ...).
        QByteArray libraryLogLevel = "warn";
        // Certificate authorities (a PEM file) that TLS streams are verified against instead of
        // the system's; empty: the system's.
        QString certificateAuthorityFile;
    };

    virtual ~QueuePlayerEngine() = default;

    // False when the engine could not be set up (logged); it then plays nothing.
    [[nodiscard]] virtual bool isValid() const = 0;
    // Plays at `rate` when above 0, pauses at 0; also while the queue is empty.
    virtual void setRate(float rate) = 0;
    [[nodiscard]] virtual PlayerItemPtr currentItem() const = 0;
    [[nodiscard]] virtual QList<PlayerItemPtr> items() const = 0;
    // As QueuePlayer::currentTime.
    [[nodiscard]] virtual double currentTime() const = 0;
    virtual void appendItem(const PlayerItemPtr &item) = 0;
    virtual void removeAllItems() = 0;
    // As QueuePlayer::seek.
    virtual void seek(double seconds, std::function<void(bool finished)> completion) = 0;
    // An engine property as text (tests and diagnostics).
    [[nodiscard]] virtual std::optional<QString> property(const char *name) const = 0;

protected:
    // The media state the engine keeps on its items.
    static void setDuration(PlayerItem &item, double seconds) { item.m_duration = seconds; }
    static void setLoaded(PlayerItem &item, bool loaded) { item.m_loaded = loaded; }
    static void setPausedForCache(PlayerItem &item, bool paused) { item.m_pausedForCache = paused; }
    [[nodiscard]] static bool isLoaded(const PlayerItem &item) { return item.m_loaded; }
};

// The module's root object: makes engines.
class QueuePlayerEngineFactory {
public:
    virtual ~QueuePlayerEngineFactory() = default;
    [[nodiscard]] virtual std::unique_ptr<QueuePlayerEngine> createEngine(const QueuePlayerEngine::Options &options,
                                                                          QueuePlayerEngine::Client &client) = 0;
};

} // namespace Platform

#define HEARTHLARK_QUEUE_PLAYER_ENGINE_IID "io.qvb.hearthlark.QueuePlayerEngineFactory/1"
Q_DECLARE_INTERFACE(Platform::QueuePlayerEngineFactory, HEARTHLARK_QUEUE_PLAYER_ENGINE_IID)
