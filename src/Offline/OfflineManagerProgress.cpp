/*
 * Keeps the listening progress of items and episodes as store records and merges the server's
 * entries into them. Writers get a record from getOrCreateProgressEntity, which never returns
 * null, and change its fields within a batch. The progress type ties this to syncCachedProgress:
 * localCached records wait to be pushed, localSynced ones are deleted by that run, and
 * importProgress then fills in what the server holds. Single lookups answer a failed read with
 * null, while the list reads and bulk deletions let StoreError through.
 */
#include "Offline/OfflineManager.h"

#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"

#include <QDateTime>

#include <cmath>

namespace {

using ProgressType = OfflineProgress::ProgressType;

// The pair a playable item is known by: an episode by its podcast's id and its own id, any other
// item by its id alone.
std::pair<QString, std::optional<QString>> progressKey(const PlayableItem &item)
{
    if (item.kind() == Item::Kind::episode) {
        const auto &episode = static_cast<const Episode &>(item);
        return {episode.podcastId(), episode.id()};
    }
    return {item.id(), std::nullopt};
}

double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// Every record keyed by `key` (records without one left out), the first record of each key kept.
template <typename KeyFn>
QHash<QString, OfflineProgressPtr> progressEntitiesBy(ModelContext &context, KeyFn key)
{
    QHash<QString, OfflineProgressPtr> out;
    try {
        for (auto &record : context.fetch<OfflineProgress>()) {
            const std::optional<QString> id = key(*record);
            if (id && !out.contains(*id))
                out.insert(*id, record);
        }
    } catch (const StoreError &) {
        // A failed read gives an empty map, so a caller cannot tell it from a store without
        // progress.
        return {};
    }
    return out;
}

} // namespace

// A record made for an episode carries its podcast's id as itemId, so the episodes of one podcast
// share a key here and the first one fetched stands for them.
QHash<QString, OfflineProgressPtr> OfflineManager::progressEntitiesByItem()
{
    return progressEntitiesBy(context(), [](const OfflineProgress &record) -> std::optional<QString> {
        return record.itemId();
    });
}

QHash<QString, OfflineProgressPtr> OfflineManager::progressEntitiesByEpisode()
{
    return progressEntitiesBy(context(), [](const OfflineProgress &record) { return record.episodeId(); });
}

// Null means either that no record exists or that the read failed. getOrCreateProgressEntity
// allows for the second case when its insert is refused.
OfflineProgressPtr OfflineManager::progressEntityForEpisode(const QString &episodeId)
{
    try {
        return context().fetchFirst<OfflineProgress>(Predicate::equals("episodeId", episodeId));
    } catch (const StoreError &) {
        return nullptr;
    }
}

OfflineProgressPtr OfflineManager::progressEntityForItem(const QString &itemId)
{
    try {
        return context().fetchFirst<OfflineProgress>(Predicate::equals("itemId", itemId));
    } catch (const StoreError &) {
        return nullptr;
    }
}

OfflineProgressPtr OfflineManager::progressEntityForPlayableItem(const PlayableItem &item)
{
    if (item.kind() == Item::Kind::episode)
        return progressEntityForEpisode(item.id());
    return progressEntityForItem(item.id());
}

// Looks up by episode id when there is one, otherwise by item id, and makes a zeroed record if
// nothing is found. The result is never null, and the writers use it unchecked.
OfflineProgressPtr OfflineManager::getOrCreateProgressEntity(const QString &itemId,
                                                             const std::optional<QString> &episodeId)
{
    if (auto found = episodeId ? progressEntityForEpisode(*episodeId) : progressEntityForItem(itemId))
        return found;

    // The id is derived, not random: episode "e7" of podcast "p1" gives "tmp_e7", audiobook "b2"
    // gives "tmp_b2". A second attempt for the same item therefore meets the same id, which the
    // fallback below searches for.
    const QString id = QStringLiteral("tmp_") + episodeId.value_or(itemId);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto record = std::make_shared<OfflineProgress>(id, itemId, episodeId, 0.0, 0.0, 0.0, now, now,
                                                    ProgressType::localSynced);
    try {
        context().insert(record);
    } catch (const StoreError &error) {
        // The lookup missed a record that holds this id (it could not be read): write to that one.
        try {
            if (auto existing = context().fetchFirst<OfflineProgress>(Predicate::equals("id", id)))
                return existing;
        } catch (const StoreError &) {
        }
        qCWarning(Platform::Log::offlineProgress, "Could not store progress %s: %s", qPrintable(id),
                  error.what());
        // The record is handed out although the store refused it, so that callers still have an
        // object to write to. No notification goes out for it.
        return record;
    }
    Platform::NotificationCenter::defaultCenter().post(progressCreatedNotification());
    return record;
}

// The success flag decides what the next synchronisation does with the record: false leaves it
// localCached, to be pushed, and true makes it localSynced. Store failures are logged and do not
// reach the caller.
void OfflineManager::updateProgressEntity(const QString &itemId, const std::optional<QString> &episodeId,
                                          double currentTime, double duration, bool success)
{
    auto record = getOrCreateProgressEntity(itemId, episodeId);
    // Both inputs are cleaned before the division, so 120 of 480 seconds gives 0.25 and a NaN
    // position gives 0. The quotient is checked again below because two finite numbers can still
    // overflow, as 1e300 / 1e-300 does.
    currentTime = finiteOrZero(currentTime);
    duration = finiteOrZero(duration);
    // Without a duration there is no fraction to speak of: 0, never an infinity or NaN.
    const double progress = duration != 0.0 ? finiteOrZero(currentTime / duration) : 0.0;
    try {
        ModelContext::Batch batch(context());
        record->setCurrentTime(currentTime);
        record->setDuration(duration);
        record->setProgress(progress);
        record->setLastUpdate(QDateTime::currentDateTimeUtc());
        record->setProgressType(success ? ProgressType::localSynced : ProgressType::localCached);
        batch.commit();
    } catch (const StoreError &error) {
        qCWarning(Platform::Log::offlineProgress, "Could not store progress %s: %s",
                  qPrintable(record->id()), error.what());
    }
}

// Turns a cached record into a synced one if it still holds exactly the position and duration
// passed in. If 120 was sent and playback has since stored 130, the record stays cached and the
// newer position is still pushed later.
void OfflineManager::markProgressSynced(const QString &itemId, const std::optional<QString> &episodeId,
                                        double currentTime, double duration)
{
    const auto record = episodeId ? progressEntityForEpisode(*episodeId) : progressEntityForItem(itemId);
    if (!record || record->progressType() != ProgressType::localCached || record->currentTime() != currentTime
        || record->duration() != duration)
        return;
    try {
        record->setProgressType(ProgressType::localSynced);
    } catch (const StoreError &error) {
        qCWarning(Platform::Log::offlineProgress, "Could not store progress %s: %s", qPrintable(record->id()),
                  error.what());
    }
}

void OfflineManager::setProgressFinished(const PlayableItem &item, bool finished)
{
    const auto [itemId, episodeId] = progressKey(item);
    auto record = getOrCreateProgressEntity(itemId, episodeId);
    try {
        ModelContext::Batch batch(context());
        if (finished) {
            record->setProgress(1.0);
            // The position jumps to the stored duration, for example 3600 of 3600. A record just
            // created has duration 0, so it ends up with position 0 and fraction 1, a mark that
            // push in the sync code sends as a bare fraction.
            record->setCurrentTime(record->duration());
        } else {
            // Position and fraction must both become 0: push recognises an unfinished mark by that
            // pair. The duration is kept.
            record->setProgress(0.0);
            record->setCurrentTime(0.0);
        }
        // A mark is a change like any other: the synchronisation weighs it against the server's
        // progress by this time.
        record->setLastUpdate(QDateTime::currentDateTimeUtc());
        // Set as synced here; OfflineManager::setFinished changes it to localCached before its
        // request starts and back once the server has the mark.
        record->setProgressType(ProgressType::localSynced);
        batch.commit();
    } catch (const StoreError &error) {
        qCWarning(Platform::Log::offlineProgress, "Could not store progress %s: %s",
                  qPrintable(record->id()), error.what());
    }
}

QList<OfflineProgressPtr> OfflineManager::getProgressEntities()
{
    return context().fetch<OfflineProgress>({{}, "lastUpdate", std::nullopt});
}

// Reads all progress records and filters them in memory. StoreError goes to the caller, which lets
// syncCachedProgress stop instead of taking a failed read for an empty list.
QList<OfflineProgressPtr> OfflineManager::getProgressEntitiesByType(ProgressType type)
{
    QList<OfflineProgressPtr> out;
    for (auto &record : context().fetch<OfflineProgress>()) {
        if (record->progressType() == type)
            out.append(record);
    }
    return out;
}

void OfflineManager::deleteProgressEntities()
{
    // The list is read before the batch opens, so a failed read throws before anything is removed.
    const auto records = getProgressEntities();
    ModelContext::Batch batch(context());
    for (const auto &record : records)
        context().remove(record);
    batch.commit();
}

// The records are chosen by the type they hold at this moment, so one that playback has turned
// back to localCached during a synchronisation is spared.
void OfflineManager::deleteProgressEntitiesByType(ProgressType type)
{
    const auto records = getProgressEntitiesByType(type);
    ModelContext::Batch batch(context());
    for (const auto &record : records)
        context().remove(record);
    batch.commit();
}

// Merges the server's entries by last update time and returns true only if nothing failed. One
// refused insert is logged and turns the result to false while the remaining entries go on; a
// failure elsewhere ends the import.
bool OfflineManager::importProgress(const QList<ServerRecords::MediaProgress> &entries)
{
    bool complete = true;
    try {
        ModelContext::Batch batch(context());
        for (const auto &entry : entries) {
            auto local = entry.episodeId ? progressEntityForEpisode(*entry.episodeId)
                                         : progressEntityForItem(entry.libraryItemId);
            const QDateTime startedAt = QDateTime::fromMSecsSinceEpoch(entry.startedAt, Qt::UTC);
            const QDateTime lastUpdate = QDateTime::fromMSecsSinceEpoch(entry.lastUpdate, Qt::UTC);
            if (local) {
                // Times are compared in milliseconds and a tie keeps the local record: with 1000
                // stored, an entry of 1000 is skipped and one of 1001 is written. The update
                // leaves the record's id and progress type as they are.
                if (local->lastUpdate().toMSecsSinceEpoch() >= entry.lastUpdate)
                    continue;
                qCInfo(Platform::Log::offlineProgress, "Updating progress: %s", qPrintable(local->id()));
                local->setDuration(entry.duration);
                local->setCurrentTime(entry.currentTime);
                local->setProgress(entry.progress);
                local->setStartedAt(startedAt);
                local->setLastUpdate(lastUpdate);
                continue;
            }
            qCInfo(Platform::Log::offlineProgress, "Creating progress: %s", qPrintable(entry.id));
            // A new record takes the server's own id, not a "tmp_" one, and is marked
            // receivedFromServer, so neither the push nor the deletion of synced records picks it
            // up.
            auto record = std::make_shared<OfflineProgress>(entry.id, entry.libraryItemId, entry.episodeId,
                                                            entry.duration, entry.currentTime, entry.progress,
                                                            startedAt, lastUpdate, ProgressType::receivedFromServer);
            try {
                context().insert(record);
            } catch (const StoreError &error) {
                qCWarning(Platform::Log::offlineProgress, "Could not store progress %s: %s",
                          qPrintable(entry.id), error.what());
                complete = false;
            }
        }
        batch.commit();
    } catch (const StoreError &error) {
        qCWarning(Platform::Log::offlineProgress, "Could not import progress: %s", error.what());
        return false;
    }
    return complete;
}
