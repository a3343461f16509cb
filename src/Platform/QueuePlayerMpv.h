#pragma once

#include "Platform/QueuePlayerEngine.h"

#include <QObject>

#include <atomic>
#include <vector>

struct mpv_handle;
struct mpv_event;

namespace Platform {

// The queue player's engine over one libmpv handle. It lives in the audio module
// (libhearthlark-audio.so) and uses nothing of the app but the engine contract.
//
// mpv plays the queue as its playlist; when an item ends mpv goes on with the next by itself and
// the engine drops the ended one. Seeks wait until the current item has opened. TLS certificates
// are verified; mpv reads no configuration, scripts or terminal, opens nothing but local files and
// http(s) streams, and follows no redirect: before a stream opens, the client resolves it. Main thread only: mpv's wakeup only posts to the event loop, which drains
// mpv's events.
class MpvQueuePlayerEngine : public QObject, public QueuePlayerEngine {
    Q_OBJECT
public:
    MpvQueuePlayerEngine(const Options &options, Client &client);
    ~MpvQueuePlayerEngine() override;

    [[nodiscard]] bool isValid() const override { return m_mpv != nullptr; }
    void setRate(float rate) override;
    [[nodiscard]] PlayerItemPtr currentItem() const override;
    [[nodiscard]] QList<PlayerItemPtr> items() const override;
    [[nodiscard]] double currentTime() const override;
    void appendItem(const PlayerItemPtr &item) override;
    void removeAllItems() override;
    void seek(double seconds, std::function<void(bool finished)> completion) override;
    [[nodiscard]] std::optional<QString> property(const char *name) const override;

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

    void setOption(const char *name, const QByteArray &value);
    void issuePendingSeek();
    void finishSeek(bool finished);
    [[nodiscard]] Entry *currentEntry();
    [[nodiscard]] const Entry *currentEntry() const;
    [[nodiscard]] double readDoubleProperty(const char *name) const;

    Client &m_client;
    mpv_handle *m_mpv = nullptr;
    std::atomic_bool m_wakeupPending = false;

    std::vector<Entry> m_queue;
    // mpv's entry that is playing now (it may be one that we have dropped already).
    std::optional<qint64> m_playingEntryId;
    bool m_restarted = false; // playback has (re)started in the current file since it opened
    double m_position = 0;

    std::optional<PendingSeek> m_seek;
    quint64 m_nextSerial = 1;
};

// The audio module's root object.
class MpvQueuePlayerEngineFactory : public QObject, public QueuePlayerEngineFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID HEARTHLARK_QUEUE_PLAYER_ENGINE_IID)
    Q_INTERFACES(Platform::QueuePlayerEngineFactory)
public:
    [[nodiscard]] std::unique_ptr<QueuePlayerEngine> createEngine(const QueuePlayerEngine::Options &options,
                                                                  QueuePlayerEngine::Client &client) override;
};

} // namespace Platform
