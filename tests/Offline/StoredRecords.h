/*
 * Each function fills a record with fixed values, inserts it into the shared context and returns
 * the inserted object, so a test can go on to inspect or alter it. A podcast has to be made before
 * its episodes, which take a pointer to it. Tracks are tied to their parent by id string and type
 * alone, so they can be stored without the parent's record.
 */
#pragma once

// Records of downloaded items made straight in the offline store, for the tests of the queries
// over them and of their removal.

#include "Offline/OfflineTestSupport.h"

#include <QList>

#include <optional>

namespace StoredRecords {

inline ModelContext &ctx() { return OfflineManager::context(); }

// Only the id, name and series vary; author, dates and length are the same for all, so a test that
// needs two audiobooks to differ has to do it through these arguments.
inline OfflineAudiobookPtr storeAudiobook(const QString &id, const QString &name = QStringLiteral("The First Engine"),
                                          std::optional<QString> seriesName = std::nullopt)
{
    auto record = std::make_shared<OfflineAudiobook>(id, QStringLiteral("lib1"), name, std::nullopt, std::nullopt,
                                                     QStringList{QStringLiteral("Steam")}, OfflineTest::at(5000),
                                                     std::nullopt, 1234, std::nullopt, std::move(seriesName), 600.0,
                                                     true, false);
    ctx().insert(record);
    return record;
}

// The last argument sets the episode count to 42 whatever episodes are stored later.
inline OfflinePodcastPtr storePodcast(const QString &id)
{
    auto record = std::make_shared<OfflinePodcast>(id, QStringLiteral("lib2"), QStringLiteral("Podcast ") + id,
                                                   QStringLiteral("Host"), QStringLiteral("About"),
                                                   QStringList{QStringLiteral("Talk")}, OfflineTest::at(1000),
                                                   QStringLiteral("2020"), true, 42);
    ctx().insert(record);
    return record;
}

// Episodes of one podcast share index 1 unless the caller passes different ones, which matters
// where their order is checked.
inline OfflineEpisodePtr storeEpisode(const QString &id, const OfflinePodcastPtr &podcast, qint64 index = 1)
{
    auto record = std::make_shared<OfflineEpisode>(id, QStringLiteral("lib2"), QStringLiteral("Episode ") + id,
                                                   std::nullopt, QStringLiteral("Notes"), OfflineTest::at(2000),
                                                   QStringLiteral("1700000000000"), podcast, index, 90.5);
    ctx().insert(record);
    return record;
}

// Track records of a parent: one per entry, with a download reference where the entry is set.
inline QList<OfflineTrackPtr> storeTracks(const QString &parentId, OfflineTrack::ParentType type,
                                          const QList<std::optional<qint64>> &references)
{
    QList<OfflineTrackPtr> out;
    for (int i = 0; i < references.size(); ++i) {
        // Ids join parent and position, as in "b1_0" and "b1_1", and each track starts where the
        // one before ends: track 2 begins at 200.0 and lasts 100.0. A second call for the same
        // parent would produce the same ids again.
        auto track = std::make_shared<OfflineTrack>(parentId + QLatin1Char('_') + QString::number(i), parentId, i,
                                                    QStringLiteral("mp3"), i * 100.0, 100.0, type);
        ctx().insert(track);
        // The reference is set once the track is in the store, through the record's setter. An
        // unset entry passes std::nullopt.
        track->setDownloadReference(references.at(i));
        out.append(track);
    }
    return out;
}

} // namespace StoredRecords
