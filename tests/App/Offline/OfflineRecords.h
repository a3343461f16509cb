#pragma once

// Downloaded items made straight in the offline store, for the offline-mode and account-sheet
// tests: records only, with track records whose transfer is finished (no download reference) or
// still running (a reference).

#include "Downloads/DownloadManager.h"
#include "Offline/OfflineTestSupport.h"

#include <QCoreApplication>

#include <QList>

#include <optional>

namespace OfflineRecords {

inline ModelContext &context() { return OfflineManager::context(); }

// Makes the download manager and lets it take up the records of an earlier run (there are none),
// so that track records made afterwards with a download reference stay under way.
inline void startDownloadManager()
{
    OfflineTest::clearStore();
    DownloadManager::shared();
    QCoreApplication::sendPostedEvents();
}

// Tracks of a parent: one per entry, running where the entry is true.
inline void storeTracks(const QString &parentId, OfflineTrack::ParentType type, const QList<bool> &running)
{
    for (int i = 0; i < running.size(); ++i) {
        auto track = std::make_shared<OfflineTrack>(parentId + QLatin1Char('_') + QString::number(i), parentId, i,
                                                    QStringLiteral("mp3"), i * 100.0, 100.0, type);
        context().insert(track);
        if (running.at(i))
            track->setDownloadReference(1000 + i);
    }
}

inline OfflineAudiobookPtr storeAudiobook(const QString &id, const QString &name, const QList<bool> &running = {false},
                                          std::optional<QString> author = QStringLiteral("Ada Writer"))
{
    auto record = std::make_shared<OfflineAudiobook>(id, QStringLiteral("lib-books"), name, std::move(author),
                                                     std::nullopt, QStringList{}, OfflineTest::at(5000),
                                                     std::nullopt, 1234, std::nullopt, std::nullopt, 200.0, false,
                                                     false);
    context().insert(record);
    storeTracks(id, OfflineTrack::ParentType::audiobook, running);
    return record;
}

inline OfflinePodcastPtr storePodcast(const QString &id, const QString &name)
{
    auto record = std::make_shared<OfflinePodcast>(id, QStringLiteral("lib-pods"), name, QStringLiteral("Host"),
                                                   std::nullopt, QStringList{}, OfflineTest::at(1000), std::nullopt,
                                                   false, 3);
    context().insert(record);
    return record;
}

inline OfflineEpisodePtr storeEpisode(const QString &id, const QString &name, const OfflinePodcastPtr &podcast,
                                      bool running = false)
{
    auto record = std::make_shared<OfflineEpisode>(id, QStringLiteral("lib-pods"), name, std::nullopt, std::nullopt,
                                                   OfflineTest::at(2000), QStringLiteral("1700000000000"), podcast, 1,
                                                   90.0);
    context().insert(record);
    storeTracks(id, OfflineTrack::ParentType::episode, {running});
    return record;
}

} // namespace OfflineRecords
