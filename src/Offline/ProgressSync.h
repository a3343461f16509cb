#pragma once

#include <QCoro/QCoroTask>

#include <QFuture>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

template <typename T>
class QPromise;

// The synchronisation of listening progress with the server (OfflineManager::syncCachedProgress):
// run by the session import at every start, and owed while one runs and from the moment one fails
// (the server could not be reached, the user went offline) until one succeeds.
//
// While it is owed, playback tells the server nothing (its reports stay cached on the device): the
// server may hold a newer position from another device, and the synchronisation decides by the
// times of the last updates which one wins. It is run again as soon as the server can be reached:
// when the API client's next request is answered, and by a probe (a ping) every probe interval
// meanwhile. After each one that succeeds, synchronised() tells the player to look at the local
// record of what it plays, which may now hold another device's newer position.
//
// Main thread.
class ProgressSync : public QObject {
    Q_OBJECT
public:
    // True when every step succeeded; never throws.
    using Synchronise = std::function<QCoro::Task<bool>()>;
    // True when the server answers; never throws.
    using Probe = std::function<QCoro::Task<bool>()>;

    // Over the offline store's synchronisation with the shared API client, whose answers it hears
    // from the first synchronisation on.
    static ProgressSync &shared();

    // Without a probe, the synchronisation itself probes.
    explicit ProgressSync(Synchronise synchronise, Probe probe = {}, QObject *parent = nullptr);
    ~ProgressSync() override;

    [[nodiscard]] bool owed() const { return m_owed; }
    [[nodiscard]] bool running() const { return m_running.has_value(); }

    // Runs the synchronisation, or waits for the one under way; true when it succeeded.
    QCoro::Task<bool> synchronise();
    // The server has answered a request: when a synchronisation is owed and none runs, one starts
    // (from the event loop).
    void serverAnswered();

    // How long after a failed synchronisation the next one is tried (30 s unless set).
    void setProbeInterval(std::chrono::milliseconds interval);

Q_SIGNALS:
    // A synchronisation succeeded.
    void synchronised();
    void owedChanged();

private:
    QFuture<bool> start();
    QCoro::Task<void> run(std::shared_ptr<QPromise<bool>> promise);
    void finish(bool success);
    void setOwed(bool owed);
    void probe();
    QCoro::Task<void> probeServer();

    Synchronise m_synchronise;
    Probe m_probeServer;
    std::optional<QFuture<bool>> m_running;
    bool m_owed = false;
    QTimer m_probe;
};
