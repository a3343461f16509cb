#pragma once

#include "Offline/OfflineManager.h"
#include "Offline/PersistenceManager.h"

#include <QDateTime>

namespace OfflineTest {

// Empties every table of the shared store, so each test starts from nothing.
inline void clearStore()
{
    ModelContext &context = OfflineManager::context();
    context.removeAll<OfflineTrack>();
    context.removeAll<OfflineChapter>();
    context.removeAll<OfflineProgress>();
    context.removeAll<OfflineAudiobook>();
    context.removeAll<OfflineEpisode>();
    context.removeAll<OfflinePodcast>();
}

inline QDateTime at(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

inline OfflineProgressPtr makeProgress(const QString &id, const QString &itemId,
                                       const std::optional<QString> &episodeId,
                                       OfflineProgress::ProgressType type, double currentTime = 30,
                                       double duration = 120, qint64 lastUpdate = 1'700'000'000'000)
{
    auto record = std::make_shared<OfflineProgress>(id, itemId, episodeId, duration, currentTime,
                                                    duration ? currentTime / duration : 0, at(lastUpdate - 1000),
                                                    at(lastUpdate), type);
    OfflineManager::context().insert(record);
    return record;
}

} // namespace OfflineTest
