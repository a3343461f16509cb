/*
 * Rebuilds model items from stored audiobooks, podcasts and episodes, copying the values into a
 * newly made shared object. Audiobooks can come from a record object or straight from a query row;
 * both routes fill the same constructor arguments, so a change to one belongs in the other too.
 * Covers are looked up by item id through the shared documents folder.
 */
#include "Offline/OfflineConversions.h"

#include "Offline/DocumentsFolder.h"

namespace {

Item::Image localCover(const QString &itemId)
{
    return {DocumentsFolder::shared().coverURL(itemId), Item::Image::ImageType::local};
}

} // namespace

AudiobookPtr audiobookFromOfflineAudiobook(const OfflineAudiobook &record)
{
    // Only the series name is stored, so the other two series fields stay absent.
    return std::make_shared<Audiobook>(
        record.id(), record.libraryId(), record.name(), record.author(), record.overview(),
        localCover(record.id()), record.genres(), record.addedAt(), record.released(), record.size(),
        record.duration(), record.narrator(),
        Audiobook::ReducedSeries{std::nullopt, std::nullopt, record.seriesName()}, record.isExplicit(),
        record.abridged());
}

AudiobookPtr audiobookFromOfflineAudiobookRow(const QSqlQuery &row, int base)
{
    using namespace StoreValue;
    QString id = toText(row.value(base));
    // Built before the call below, which moves `id` away: the evaluation order of arguments is
    // unspecified.
    Item::Image cover = localCover(id);
    // Arguments follow the constructor, offsets the column order: duration (base + 11) comes
    // before narrator (base + 9). With the base 0 that `readRows` passes, those are columns 11 and
    // 9.
    return std::make_shared<Audiobook>(
        std::move(id), toText(row.value(base + 1)), toText(row.value(base + 2)), toOptionalText(row.value(base + 3)),
        toOptionalText(row.value(base + 4)), std::move(cover), toTexts(row.value(base + 5)),
        toDate(row.value(base + 6)), toOptionalText(row.value(base + 7)), toInteger(row.value(base + 8)),
        toReal(row.value(base + 11)), toOptionalText(row.value(base + 9)),
        Audiobook::ReducedSeries{std::nullopt, std::nullopt, toOptionalText(row.value(base + 10))},
        toBoolean(row.value(base + 12)), toBoolean(row.value(base + 13)));
}

PodcastPtr podcastFromOfflinePodcast(const OfflinePodcast &record)
{
    return std::make_shared<Podcast>(record.id(), record.libraryId(), record.name(), record.author(),
                                     record.overview(), localCover(record.id()), record.genres(),
                                     record.addedAt(), record.released(), record.isExplicit(), 0,
                                     std::nullopt);
}

// `podcast` must be the episode's own, since its id selects the cover and fills the parent fields.
EpisodePtr episodeFromOfflineEpisode(const OfflineEpisode &record, const OfflinePodcast &podcast)
{
    return std::make_shared<Episode>(record.id(), record.libraryId(), record.name(), record.author(),
                                     record.overview(), localCover(podcast.id()), QStringList(),
                                     record.addedAt(), record.released(), 0, record.duration(),
                                     podcast.id(), podcast.name(), int(record.index()));
}
