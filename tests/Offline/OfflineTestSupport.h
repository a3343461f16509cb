/*
 * Gives the offline tests an empty shared store and ready-made objects with sensible defaults.
 * Progress records are inserted into the shared context as they are made, whereas the audiobook
 * and episode helpers build plain model objects that never touch the store. Tests call clearStore
 * before each case because the context is shared by the whole process.
 */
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
    // Episodes hold a pointer to their podcast, so they are removed before the podcasts.
    context.removeAll<OfflineEpisode>();
    context.removeAll<OfflinePodcast>();
}

// Fixed to UTC, so expected times do not depend on the machine's time zone.
inline QDateTime at(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

// The stored fraction is derived from the two times: the defaults 30 and 120 give 0.25, and a
// duration of 0 gives 0 instead of a division by zero. The start is set one second before the last
// update.
inline OfflineProgressPtr makeProgress(const QString &id, const QString &itemId,
                                       const std::optional<QString> &episodeId,
                                       OfflineProgress::ProgressType type, double currentTime = 30,
                                       double duration = 120, qint64 lastUpdate = 1'700'000'000'000)
{
    auto record = std::make_shared<OfflineProgress>(id, itemId, episodeId, duration, currentTime,
                                                    duration ? currentTime / duration : 0, at(lastUpdate - 1000),
                                                    at(lastUpdate), type);
    // The caller gets the same object that was inserted, so tests can watch it change.
    OfflineManager::context().insert(record);
    return record;
}

// A one-hour audiobook and a one-minute episode of `podcastId`, as a playing item would give them.
inline AudiobookPtr audiobook(const QString &id)
{
    return std::make_shared<Audiobook>(id, QStringLiteral("lib"), QStringLiteral("Book"), std::nullopt, std::nullopt,
                                       std::nullopt, QStringList(), QDateTime(), std::nullopt, 0, 3600.0, std::nullopt,
                                       Audiobook::ReducedSeries{}, false, false);
}

inline EpisodePtr episode(const QString &id, const QString &podcastId)
{
    return std::make_shared<Episode>(id, QStringLiteral("lib"), QStringLiteral("Ep"), std::nullopt, std::nullopt,
                                     std::nullopt, QStringList(), QDateTime(), std::nullopt, 0, 60.0, podcastId,
                                     QStringLiteral("Pod"), 1);
}

} // namespace OfflineTest
