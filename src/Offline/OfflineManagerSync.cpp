#include "Offline/OfflineManager.h"

#include "Base/Client/AudiobookshelfClient.h"
#include "Platform/Log.h"

#include <QElapsedTimer>
#include <QJsonObject>

#include <cmath>
#include <cstdio>

namespace {

using ProgressType = OfflineProgress::ProgressType;

// The progress operations write their failures to standard output, one line each.
void printLine(const QString &line)
{
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString describe(AudiobookshelfClientError error)
{
    return audiobookshelfClientErrorName(error);
}

// What a cached record held when it was read for its push.
struct PushedValues {
    QString itemId;
    std::optional<QString> episodeId;
    double currentTime;
    double duration;
    double progress;
    QDateTime lastUpdate;
    ProgressType type;

    explicit PushedValues(const OfflineProgress &record)
        : itemId(record.itemId())
        , episodeId(record.episodeId())
        , currentTime(record.currentTime())
        , duration(record.duration())
        , progress(record.progress())
        , lastUpdate(record.lastUpdate())
        , type(record.progressType())
    {
    }

    [[nodiscard]] bool stillIn(const OfflineProgress &record) const
    {
        return record.isInserted() && record.itemId() == itemId && record.episodeId() == episodeId
            && record.currentTime() == currentTime && record.duration() == duration
            && record.progress() == progress && record.lastUpdate() == lastUpdate
            && record.progressType() == type;
    }
};

// Sends one record's progress. A record with a duration holds a position and goes out as a
// progress update (an unfinished mark as the flag alone); one without (a finished mark of an item
// never played, or a report that had no duration) holds no fraction to divide, so it goes out with
// its stored fraction (0, or 1 when marked finished) and the finished flag that fraction means.
QCoro::Task<void> push(AudiobookshelfClient &client, PushedValues values)
{
    // An item marked unfinished holds 0 and 0 (playback never stores a position of 0): only the
    // flag itself takes a finished mark back on the server.
    if (values.currentTime == 0 && values.progress == 0) {
        co_await client.setFinished(values.itemId, values.episodeId, false);
        co_return;
    }
    if (values.duration > 0 && std::isfinite(values.duration)) {
        co_await client.updateProgress(values.itemId, values.episodeId, values.currentTime, values.duration);
        co_return;
    }
    const double progress = std::isfinite(values.progress) ? values.progress : 0.0;
    QStringList path{QStringLiteral("api"), QStringLiteral("me"), QStringLiteral("progress"), values.itemId};
    if (values.episodeId)
        path.append(*values.episodeId);
    AudiobookshelfClient::ClientRequest<AudiobookshelfClient::EmptyResponse> update(path, QByteArrayLiteral("PATCH"));
    update.body = QJsonObject{
        {QStringLiteral("duration"), 0.0},
        {QStringLiteral("currentTime"), std::isfinite(values.currentTime) ? values.currentTime : 0.0},
        {QStringLiteral("progress"), progress},
    };
    // As with any progress update: only a finished mark goes along (false would reset an item
    // finished elsewhere, and the server reads no fraction from a body that has the flag).
    if (progress >= 1.0)
        update.body->insert(QStringLiteral("isFinished"), true);
    co_await client.request(std::move(update));
}

// The server's entry for the item or episode of a record: an episode's by its episode id, an
// audiobook's by its item id among the entries without an episode.
const ServerRecords::MediaProgress *serverEntryFor(const QList<ServerRecords::MediaProgress> &entries,
                                                   const PushedValues &values)
{
    for (const auto &entry : entries) {
        if (values.episodeId ? entry.episodeId == values.episodeId
                             : !entry.episodeId && entry.libraryItemId == values.itemId)
            return &entry;
    }
    return nullptr;
}

} // namespace

QCoro::Task<void> OfflineManager::setFinished(PlayableItemPtr item, bool finished)
{
    co_await setFinished(std::move(item), finished, AudiobookshelfClient::shared());
}

QCoro::Task<void> OfflineManager::setFinished(PlayableItemPtr item, bool finished, AudiobookshelfClient &client)
{
    setProgressFinished(*item, finished);
    QString itemId = item->id();
    std::optional<QString> episodeId;
    if (item->kind() == Item::Kind::episode) {
        itemId = static_cast<const Episode &>(*item).podcastId();
        episodeId = item->id();
    }
    // Cached until the server has the mark: a process that ends while the request is under way
    // keeps it for the next synchronisation to push.
    auto record = episodeId ? progressEntityForEpisode(*episodeId) : progressEntityForItem(itemId);
    std::optional<PushedValues> marked;
    if (record) {
        record->setProgressType(ProgressType::localCached);
        marked.emplace(*record);
    }
    try {
        co_await client.setFinished(itemId, episodeId, finished);
    } catch (AudiobookshelfClientError error) {
        printLine(QStringLiteral("Error while updating progress ") + describe(error));
        // The server does not know the mark: it stays cached.
        throw;
    }
    // Playback may have written the record meanwhile: only the mark itself is known to the server.
    if (record && marked && marked->stillIn(*record))
        record->setProgressType(ProgressType::localSynced);
}

QCoro::Task<bool> OfflineManager::syncCachedProgress()
{
    co_return co_await syncCachedProgress(AudiobookshelfClient::shared());
}

QCoro::Task<bool> OfflineManager::syncCachedProgress(AudiobookshelfClient &client)
{
    QElapsedTimer clock;
    clock.start();
    auto seconds = [&clock] { return double(clock.nsecsElapsed()) / 1e9; };

    QList<OfflineProgressPtr> cached;
    try {
        cached = getProgressEntitiesByType(ProgressType::localCached);
    } catch (const StoreError &error) {
        printLine(QString::fromUtf8(error.what()));
        co_return false;
    }

    // The server's progress first: another device may have listened further (or marked the item
    // finished) since a record was cached here, and then the server's record wins. Nothing local
    // goes before the server has answered: a server that cannot be reached leaves every record as
    // it is.
    QList<ServerRecords::MediaProgress> entries;
    try {
        entries = co_await client.getAuthorizationProgress();
    } catch (AudiobookshelfClientError error) {
        printLine(describe(error));
        co_return false;
    }

    bool pushed = false;
    for (const auto &record : cached) {
        if (!record->isInserted() || record->progressType() != ProgressType::localCached)
            continue;
        const PushedValues values(*record);
        if (const auto *entry = serverEntryFor(entries, values);
            entry && entry->lastUpdate >= values.lastUpdate.toMSecsSinceEpoch()) {
            // Newer on the server: this record goes with the synced ones and the import brings
            // the server's values in its place.
            qCInfo(Platform::Log::offlineProgress, "Server progress is newer: %s", qPrintable(record->id()));
            record->setProgressType(ProgressType::localSynced);
            continue;
        }
        try {
            co_await push(client, values);
        } catch (AudiobookshelfClientError error) {
            printLine(describe(error));
            // A body that cannot be written is refused before anything is sent: the same record
            // would be refused at every start, so it must not hold back the others. It stays
            // cached.
            if (error == AudiobookshelfClientError::invalidHttpBody)
                continue;
            // The server no longer has the item or episode (it was removed there): it would
            // refuse the record at every sync, and no progress of it can matter any more. The
            // record goes with the synced ones.
            if (error == AudiobookshelfClientError::notFound) {
                if (values.stillIn(*record))
                    record->setProgressType(ProgressType::localSynced);
                continue;
            }
            co_return false;
        }
        pushed = true;
        // Playback may have written the record while the push was on its way: only the values
        // that went out are known to the server.
        if (values.stillIn(*record))
            record->setProgressType(ProgressType::localSynced);
    }
    qCInfo(Platform::Log::offlineProgress, "Synced progress to server (took %fs)", seconds());

    // Read again when something was pushed, so that the import brings what the server now has.
    if (pushed) {
        try {
            entries = co_await client.getAuthorizationProgress();
        } catch (AudiobookshelfClientError error) {
            printLine(describe(error));
            co_return false;
        }
    }

    // The synced records make way for the server's answer in one transaction: when the import
    // fails, they stay.
    try {
        ModelContext::Batch batch(context());
        deleteProgressEntitiesByType(ProgressType::localSynced);
        qCInfo(Platform::Log::offlineProgress, "Deleted synced progress (took %fs)", seconds());
        if (!importProgress(entries)) {
            printLine(QStringLiteral("Could not import the server's progress"));
            co_return false;
        }
        batch.commit();
    } catch (const StoreError &error) {
        printLine(QString::fromUtf8(error.what()));
        co_return false;
    }
    qCInfo(Platform::Log::offlineProgress, "Imported sessions (took %fs)", seconds());
    co_return true;
}
