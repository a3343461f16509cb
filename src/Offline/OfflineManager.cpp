/*
 * Supplies the shared manager, the main store context it works on, its logging category, its
 * notification names and its error texts.
 */
#include "Offline/OfflineManager.h"

#include "Offline/PersistenceManager.h"
#include "Platform/Log.h"

OfflineManager &OfflineManager::shared()
{
    static OfflineManager instance;
    return instance;
}

const QLoggingCategory &OfflineManager::logger() const
{
    return Platform::Log::offlineProgress();
}

QString OfflineManager::progressCreatedNotification()
{
    return QStringLiteral("io.qvb.hearthlark.progress.created");
}

QString OfflineManager::downloadUpdatedNotification()
{
    return QStringLiteral("io.qvb..brindlewick.download.updated");
}

ModelContext &OfflineManager::context()
{
    return PersistenceManager::shared().modelContainer().mainContext();
}

const char *OfflineManager::Error::what() const noexcept
{
    // There is no default case, so compilers can warn when an enumerator lacks a text. The
    // literals outlive the exception, so the returned pointer stays valid.
    switch (m_code) {
    case OfflineError::missing:
        return "The record is not in the offline store";
    case OfflineError::fetchFailed:
        return "The item fetched from the server is not of the expected kind";
    }
    return "Offline store error";
}
