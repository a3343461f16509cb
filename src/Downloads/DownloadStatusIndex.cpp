/*
 * Keeps a table of download status by parent id and signals the ids whose status differs after a
 * recompute. Notifications and row removals just note what to read again and call schedule(); the
 * reading happens later in recompute(), queued on the event loop.
 */
#include "Downloads/DownloadStatusIndex.h"

#include "Offline/OfflineManager.h"
#include "Platform/NotificationCenter.h"

DownloadStatusIndex &DownloadStatusIndex::shared()
{
    // Not deleted, so no destructor runs during static teardown.
    static DownloadStatusIndex *const instance = new DownloadStatusIndex;
    return *instance;
}

DownloadStatusIndex::DownloadStatusIndex(QObject *parent) : QObject(parent)
{
    Platform::NotificationCenter::defaultCenter().addObserver(
        OfflineManager::downloadUpdatedNotification(), std::nullopt, this,
        [this](const Platform::Notification &notification) {
            // Before the first status() call there is no table to correct; loading will read the
            // current state.
            if (!m_loaded || !notification.object)
                return;
            m_pending.insert(*notification.object);
            schedule();
        });
    connect(&OfflineManager::context(), &ModelContext::rowsRemoved, this, [this](const QString &entityName) {
        if (!m_loaded || entityName != QLatin1String(OfflineTrack::schema().entityName))
            return;
        m_readAll = true;
        schedule();
    });
}

void DownloadStatusIndex::schedule()
{
    if (m_scheduled)
        return;
    // Further events before the queued call runs share that one recompute.
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &DownloadStatusIndex::recompute, Qt::QueuedConnection);
}

OfflineStatus DownloadStatusIndex::status(const QString &parentId)
{
    ensureLoaded();
    return m_statuses.value(parentId, OfflineStatus::none);
}

void DownloadStatusIndex::ensureLoaded()
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_statuses = OfflineManager::shared().offlineStatuses();
}

void DownloadStatusIndex::recompute()
{
    // Cleared first, so an event raised by a slot of changed() below schedules another pass.
    m_scheduled = false;
    const QSet<QString> named = std::exchange(m_pending, {});
    QHash<QString, OfflineStatus> next;
    if (std::exchange(m_readAll, false)) {
        next = OfflineManager::shared().offlineStatuses();
    } else {
        next = m_statuses;
        for (const QString &id : named) {
            const OfflineStatus status = OfflineManager::shared().offlineStatus(id);
            if (status == OfflineStatus::none)
                next.remove(id);
            else
                next.insert(id, status);
        }
    }
    const QHash<QString, OfflineStatus> before = std::exchange(m_statuses, std::move(next));
    // From {a: working, b: downloaded} to {b: downloaded, c: working}, the first loop finds a and
    // the second finds c.
    QSet<QString> differing;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (m_statuses.value(it.key(), OfflineStatus::none) != it.value())
            differing.insert(it.key());
    }
    for (auto it = m_statuses.cbegin(); it != m_statuses.cend(); ++it) {
        if (!before.contains(it.key()))
            differing.insert(it.key());
    }
    // m_statuses is already the new table, so a slot that calls status() gets the new value.
    for (const QString &id : std::as_const(differing))
        Q_EMIT changed(id);
}
