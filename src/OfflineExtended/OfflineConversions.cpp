/*
 * Builds the shared model objects for audiobooks, podcasts and episodes from their offline
 * records. Covers are given as local file URLs computed by the download manager, without a check
 * that the image exists. The first conversion may therefore create the download manager and its
 * folders.
 */
#include "OfflineExtended/OfflineConversions.h"

#include "OfflineExtended/DownloadManager.h"

namespace {

Item::Image localCover(const QString &itemId)
{
    return {DownloadManager::shared().coverURL(itemId), Item::Image::ImageType::local};
}

} // namespace

AudiobookPtr audiobookFromOfflineAudiobook(const OfflineAudiobook &record)
{
    return std::make_shared<Audiobook>(
        record.id(), record.libraryId(), record.name(), record.author(), record.overview(),
        localCover(record.id()), record.genres(), record.addedAt(), record.released(), record.size(),
        record.duration(), record.narrator(),
        Audiobook::ReducedSeries{std::nullopt, std::nullopt, record.seriesName()}, record.isExplicit(),
        record.abridged());
}

PodcastPtr podcastFromOfflinePodcast(const OfflinePodcast &record)
{
    return std::make_shared<Podcast>(record.id(), record.libraryId(), record.name(), record.author(),
                                     record.overview(), localCover(record.id()), record.genres(),
                                     record.addedAt(), record.released(), record.isExplicit(), 0,
                                     std::nullopt);
}

EpisodePtr episodeFromOfflineEpisode(const OfflineEpisode &record, const OfflinePodcast &podcast)
{
    // The cover is looked up under the podcast's id, not the episode's, and the podcast's id and
    // name come from the second argument, so the caller must pass the podcast this episode belongs
    // to.
    return std::make_shared<Episode>(record.id(), record.libraryId(), record.name(), record.author(),
                                     record.overview(), localCover(podcast.id()), QStringList(),
                                     record.addedAt(), record.released(), 0, record.duration(),
                                     podcast.id(), podcast.name(), int(record.index()));
}
