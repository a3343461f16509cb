/*
 * Runs one synchronisation at a time and keeps it owed until one succeeds. synchronise() joins the
 * run under way through a shared QFuture or calls start(), which hands a QPromise to the run()
 * coroutine. finish() then clears the run and either announces the success or arms the single-shot
 * timer. That timer, through probe(), and serverAnswered() both lead back to start() while a run
 * is owed and none is under way.
 */
#include "Offline/ProgressSync.h"

#include "Base/Client/AudiobookshelfClient.h"
#include "Offline/OfflineManager.h"

#include <QCoro/QCoroFuture>

#include <QPointer>
#include <QPromise>

namespace {

QCoro::Task<bool> pingServer()
{
    try {
        co_await AudiobookshelfClient::shared().ping();
    } catch (AudiobookshelfClientError) {
        co_return false;
    }
    co_return true;
}

} // namespace

ProgressSync &ProgressSync::shared()
{
    // The client is asked for only when a synchronisation runs (made at start, it would read the
    // keyring).
    static ProgressSync *const instance = new ProgressSync([] {
        auto &client = AudiobookshelfClient::shared();
        client.setAnsweredObserver([] { ProgressSync::shared().serverAnswered(); });
        return OfflineManager::shared().syncCachedProgress(client);
    }, pingServer);
    return *instance;
}

ProgressSync::ProgressSync(Synchronise synchronise, Probe probe, QObject *parent)
    : QObject(parent), m_synchronise(std::move(synchronise)), m_probeServer(std::move(probe))
{
    m_probe.setSingleShot(true);
    m_probe.setInterval(std::chrono::seconds(30));
    connect(&m_probe, &QTimer::timeout, this, &ProgressSync::probe);
}

ProgressSync::~ProgressSync() = default;

void ProgressSync::setProbeInterval(std::chrono::milliseconds interval)
{
    m_probe.setInterval(interval);
    if (m_probe.isActive())
        m_probe.start();
}

QCoro::Task<bool> ProgressSync::synchronise()
{
    QFuture<bool> running = m_running ? *m_running : start();
    co_return co_await running;
}

QFuture<bool> ProgressSync::start()
{
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    // Stored before run() is called: the coroutine runs at once up to its first suspension, so a
    // short synchronisation may reach finish() and reset m_running inside this call. For the same
    // reason the local future is returned.
    m_running = future;
    m_probe.stop();
    setOwed(true);
    run(std::move(promise));
    return future;
}

QCoro::Task<void> ProgressSync::run(std::shared_ptr<QPromise<bool>> promise)
{
    // The object may be deleted while the coroutine waits, so the callable is copied and the guard
    // tested first. The promise is completed either way, which lets the waiters go on.
    const QPointer<ProgressSync> self(this);
    const Synchronise synchronise = m_synchronise;
    const bool success = synchronise ? co_await synchronise() : false;
    if (self)
        self->finish(success);
    promise->addResult(success);
    promise->finish();
}

void ProgressSync::finish(bool success)
{
    m_running.reset();
    setOwed(!success);
    if (success)
        Q_EMIT synchronised();
    else
        m_probe.start();
}

void ProgressSync::setOwed(bool owed)
{
    if (m_owed == owed)
        return;
    m_owed = owed;
    Q_EMIT owedChanged();
}

void ProgressSync::serverAnswered()
{
    if (!m_owed || m_running)
        return;
    // Queued, so the conditions are tested again on delivery: another run may have started or
    // succeeded meanwhile.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_owed && !m_running)
                start();
        },
        Qt::QueuedConnection);
}

void ProgressSync::probe()
{
    if (!m_owed || m_running)
        return;
    if (m_probeServer)
        probeServer();
    else
        start();
}

QCoro::Task<void> ProgressSync::probeServer()
{
    const QPointer<ProgressSync> self(this);
    const Probe probe = m_probeServer;
    const bool answered = co_await probe();
    if (!self || !self->m_owed || self->m_running)
        co_return;
    if (answered)
        self->start();
    else
        self->m_probe.start();
}
