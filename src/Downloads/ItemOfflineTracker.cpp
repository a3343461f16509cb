/*
 * Holds one item's download status, computed lazily: the first status() call subscribes to the
 * notification and stores the status, and later notifications queue recompute(), which signals
 * only when the value differs.
 */
#include "Downloads/ItemOfflineTracker.h"

#include "Offline/OfflineManager.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"

ItemOfflineTracker::ItemOfflineTracker(const Item &item, QObject *parent)
    : ItemOfflineTracker(item.id(), parent)
{
}

ItemOfflineTracker::ItemOfflineTracker(QString itemId, QObject *parent)
    : QObject(parent), m_itemId(std::move(itemId))
{
}

ItemOfflineTracker::~ItemOfflineTracker()
{
    // There is a connection to drop only if status() was ever called.
    if (m_token)
        QObject::disconnect(*m_token);
}

ItemOfflineTracker::OfflineStatus ItemOfflineTracker::status()
{
    if (m_status)
        return *m_status;
    qCInfo(Platform::Log::item, "Enabled offline tracking for %s", qPrintable(m_itemId));
    // Subscribing comes before the first computation, so no change can fall between the two.
    m_token = Platform::NotificationCenter::defaultCenter().addObserver(
        OfflineManager::downloadUpdatedNotification(), std::nullopt, this,
        [this](const Platform::Notification &notification) {
            // A notification without an object differs from the wrapped id as well, so it is
            // ignored here too.
            if (notification.object != std::optional<QString>(m_itemId))
                return;
            // Later, from the event loop: the poster finishes its own work first.
            QMetaObject::invokeMethod(this, &ItemOfflineTracker::recompute, Qt::QueuedConnection);
        });
    m_status = OfflineManager::shared().offlineStatus(m_itemId);
    return *m_status;
}

void ItemOfflineTracker::recompute()
{
    const OfflineStatus next = OfflineManager::shared().offlineStatus(m_itemId);
    if (m_status == next)
        return;
    m_status = next;
    Q_EMIT statusChanged();
}

std::optional<ItemOfflineTracker::OfflineStatus> ItemOfflineTracker::statusFromRawValue(int value)
{
    // Checked before the cast, so 3 gives nullopt and not an enum value without a name.
    if (value < 0 || value > 2)
        return std::nullopt;
    return OfflineStatus(value);
}
