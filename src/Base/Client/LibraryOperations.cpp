// Libraries and the personalized home rows of audiobook and podcast libraries.

#include "Base/Client/AudiobookshelfClient.h"

using namespace Qt::StringLiterals;
using ServerRecords::convertAllAt;
using ServerRecords::DecodingError;

namespace {

// Both home methods ask this one address; they differ in which row types they pick from the
// answer.
QStringList personalizedPath(const QString &libraryId)
{
    return {u"api"_s, u"libraries"_s, libraryId, u"personalized"_s};
}

// Where the entities of the row at `index` stand in the answer.
QString entitiesPath(qsizetype index)
{
    // The answer is itself an array, so the path starts with the index: the third row gives
    // [2].entities.
    return u"[%1].entities"_s.arg(index);
}

} // namespace

QCoro::Task<QList<Library>> AudiobookshelfClient::getLibraries()
{
    ClientRequest<LibrariesResponse> get{{u"api"_s, u"libraries"_s}};
    const LibrariesResponse answer = co_await request(std::move(get));
    QList<Library> libraries;
    libraries.reserve(answer.libraries.size());
    for (const auto &library : answer.libraries) {
        // Stays empty for a media type other than the two below. Such a library is still listed,
        // so callers have to be ready for one without a type.
        std::optional<Library::MediaType> type;
        if (library.mediaType == "book"_L1)
            type = Library::MediaType::audiobooks;
        else if (library.mediaType == "podcast"_L1)
            type = Library::MediaType::podcasts;
        // The libraries keep the order of the answer; displayOrder is only handed on, and sorting
        // by it is left to the caller.
        libraries.append(Library{library.id, library.name, type, int(library.displayOrder)});
    }
    co_return libraries;
}

QCoro::Task<std::pair<QList<AudiobookHomeRow>, QList<AuthorHomeRow>>>
AudiobookshelfClient::getAudiobooksHome(QString libraryId)
{
    ClientRequest<HomeRowsResponse> get{personalizedPath(libraryId)};
    const auto context = imageContext();
    // Splits the rows into two lists by type. The order within each list is that of the answer,
    // but how the two kinds were interleaved is lost.
    auto decode = [context](QByteArray body) {
        const auto rows = ServerRecords::decodeRecord<HomeRowsResponse>(std::move(body));
        std::pair<QList<AudiobookHomeRow>, QList<AuthorHomeRow>> result;
        // Counts by index because skipped rows count too: with the types book, series and authors,
        // an error in the last one has to name [2], not [1].
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const auto &row = rows.at(i);
            // A row of a type other than the two handled here is left out without an error, so a
            // new kind of row on the server does not break the home view.
            if (row.type == "book"_L1) {
                result.first.append(AudiobookHomeRow{row.id, row.label, convertAllAt<AudiobookPtr>(
                    entitiesPath(i), row.entities, [&context](const AudiobookshelfItem &item) {
                        return ServerRecords::audiobookFromAudiobookshelfItem(item, context);
                    })});
            } else if (row.type == "authors"_L1) {
                result.second.append(AuthorHomeRow{row.id, row.label, convertAllAt<AuthorPtr>(
                    entitiesPath(i), row.entities, [&context](const AudiobookshelfItem &item) {
                        return ServerRecords::authorFromAudiobookshelfItem(item, context);
                    })});
            }
        }
        return result;
    };
    co_return co_await requestOnWorker(std::move(get), std::move(decode), Remember::answer);
}

// Works like getAudiobooksHome on the same address. Rows typed "book" or "authors" match neither
// branch here and drop out.
QCoro::Task<std::pair<QList<EpisodeHomeRow>, QList<PodcastHomeRow>>>
AudiobookshelfClient::getPodcastsHome(QString libraryId)
{
    ClientRequest<HomeRowsResponse> get{personalizedPath(libraryId)};
    const auto context = imageContext();
    auto decode = [context](QByteArray body) {
        const auto rows = ServerRecords::decodeRecord<HomeRowsResponse>(std::move(body));
        std::pair<QList<EpisodeHomeRow>, QList<PodcastHomeRow>> result;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const auto &row = rows.at(i);
            if (row.type == "episode"_L1) {
                // Each entity is a podcast carrying the episode the row shows.
                result.first.append(EpisodeHomeRow{row.id, row.label, convertAllAt<EpisodePtr>(
                    entitiesPath(i), row.entities, [&context](const AudiobookshelfItem &podcast) {
                        // A podcast without its episode is an error, not a gap in the row. The
                        // path is relative to the entity; the position of the row is what
                        // convertAllAt gets from entitiesPath.
                        if (!podcast.recentEpisode)
                            throw DecodingError(DecodingError::Kind::notConvertible, u"recentEpisode"_s);
                        return ServerRecords::convertAt(u"recentEpisode"_s, [&] {
                            return ServerRecords::episodeFromPodcastEpisode(*podcast.recentEpisode, podcast, context);
                        });
                    })});
            } else if (row.type == "podcast"_L1) {
                // Here the entity itself is what the row shows, so no recentEpisode is needed.
                result.second.append(PodcastHomeRow{row.id, row.label, convertAllAt<PodcastPtr>(
                    entitiesPath(i), row.entities, [&context](const AudiobookshelfItem &item) {
                        return ServerRecords::podcastFromAudiobookshelfItem(item, context);
                    })});
            }
        }
        return result;
    };
    co_return co_await requestOnWorker(std::move(get), std::move(decode), Remember::answer);
}
