// Item detail, search, audiobook, podcast and episode lists, authors and series.

#include "Base/Client/AudiobookshelfClient.h"

using ServerRecords::convertAllAt;
using ServerRecords::convertAt;
using ServerRecords::DecodingError;

using namespace Qt::StringLiterals;

namespace {

// Raised where the answer lacks a field that the caller has to read; `path` tells where it should
// have stood, such as media.tracks. Since it does not return, the callers may dereference the
// optional right after the check.
[[noreturn]] void notConvertible(const QString &path)
{
    throw DecodingError(DecodingError::Kind::notConvertible, path);
}

// Keeps the id a segment of its own: "lib1" and "items" give api, libraries, lib1, items. Joining
// them with slashes here would break the rule that a slash inside an id stays inside its segment.
QStringList libraryPath(const QString &libraryId, const QString &leaf)
{
    return {u"api"_s, u"libraries"_s, libraryId, leaf};
}

} // namespace

// ---- Items and search

QCoro::Task<AudiobookshelfClient::ItemDetail> AudiobookshelfClient::getItem(QString itemId,
                                                                            std::optional<QString> episodeId)
{
    // Audiobooks and podcasts share this address. The episode id is not part of the request; the
    // episode is picked out of its podcast's answer below.
    ClientRequest<AudiobookshelfItem> get{{u"api"_s, u"items"_s, itemId}};
    get.query = QList<std::pair<QString, QString>>{{u"expanded"_s, u"1"_s}};
    // Taken before the wait, so that the conversion works with the context from the start of the
    // request and not with one the client has moved on to meanwhile.
    const auto context = imageContext();
    const auto [answer, url] = co_await requestWithUrl(std::move(get));
    // The conversion can throw DecodingError at many places, so all of it runs inside
    // convertAnswer, which also gets the url that was asked. The lambda runs before the coroutine
    // ends, so it may hold references to its locals.
    co_return convertAnswer(url, [&answer, &episodeId, &context] {
        ItemDetail detail;
        if (episodeId && answer.media && answer.media->episodes) {
            const auto &episodes = *answer.media->episodes;
            for (qsizetype i = 0; i < episodes.size(); ++i) {
                const auto &episode = episodes.at(i);
                // An episode without an id is passed over and is no error. The first match ends
                // the search, because the branch returns.
                if (!episode.id || *episode.id != *episodeId)
                    continue;
                // The index makes an error traceable: when the third episode has no track, the
                // path reads media.episodes[2].audioTrack.
                const QString at = u"media.episodes[%1]"_s.arg(i);
                detail.item = convertAt(at, [&] {
                    return ServerRecords::episodeFromPodcastEpisode(episode, answer, context);
                });
                if (!episode.audioTrack)
                    notConvertible(at + u".audioTrack"_s);
                if (!episode.chapters)
                    notConvertible(at + u".chapters"_s);
                // The one track of an episode becomes a list of one, the same shape an audiobook's
                // tracks have, so callers need not tell the two apart.
                detail.audioTracks = {convertAt(at + u".audioTrack"_s, [&] {
                    return ServerRecords::audioTrackFromAudiobookshelfAudioTrack(*episode.audioTrack);
                })};
                detail.chapters = convertAllAt<PlayableItem::Chapter>(at + u".chapters"_s, *episode.chapters,
                                                                      ServerRecords::chapterFromAudiobookshelfChapter);
                return detail;
            }
        }
        // No episode asked for, or none with that id: the answer is read as an audiobook.
        detail.item = ServerRecords::audiobookFromAudiobookshelfItem(answer, context);
        // The three checks guard the dereferences below. Only an absent list is an error; one that
        // is present but empty passes and gives an empty result. The item is converted before
        // them, so an error from that conversion is the one reported first.
        if (!answer.media)
            notConvertible(u"media"_s);
        if (!answer.media->tracks)
            notConvertible(u"media.tracks"_s);
        if (!answer.media->chapters)
            notConvertible(u"media.chapters"_s);
        detail.audioTracks = convertAllAt<PlayableItem::AudioTrack>(
            u"media.tracks"_s, *answer.media->tracks, ServerRecords::audioTrackFromAudiobookshelfAudioTrack);
        detail.chapters = convertAllAt<PlayableItem::Chapter>(u"media.chapters"_s, *answer.media->chapters,
                                                              ServerRecords::chapterFromAudiobookshelfChapter);
        return detail;
    });
}

// The parameters are taken by value, here as in the other coroutines: the body goes on after a
// suspension, when the caller's own strings may be gone.
QCoro::Task<AudiobookshelfClient::SearchResult> AudiobookshelfClient::search(QString query, QString libraryId)
{
    ClientRequest<SearchResponse> get{libraryPath(libraryId, u"search"_s)};
    // The text goes in as typed, since requestUrl does the encoding: "a&b" travels as q=a%26b.
    // Encoding it here as well would encode it twice.
    get.query = QList<std::pair<QString, QString>>{{u"q"_s, query}};
    const auto context = imageContext();
    // Captures the context by value, because the decoder is moved into requestOnWorker and should
    // not depend on a local of this coroutine.
    auto decode = [context](QByteArray body) {
        return ServerRecords::decodeSearchHits(std::move(body), context);
    };
    // Each query is its own request: remembered, the hits would only push the lists out.
    co_return co_await requestOnWorker(std::move(get), std::move(decode), Remember::nothing);
}

// ---- Audiobook libraries

QCoro::Task<QList<AudiobookPtr>> AudiobookshelfClient::getAllAudiobooks(QString libraryId)
{
    // No page or limit is sent. getAllPodcasts asks the same path and differs only in its decoder,
    // so the caller has to choose between the two by the media type of the library.
    ClientRequest<ResultResponse> get{libraryPath(libraryId, u"items"_s)};
    const auto context = imageContext();
    auto decode = [context](QByteArray body) {
        return ServerRecords::decodeAudiobookList(std::move(body), context);
    };
    co_return co_await requestOnWorker(std::move(get), std::move(decode), Remember::answer);
}

// ---- Podcasts and episodes

namespace {

// Shared by getPodcast and getEpisodes, so both treat a missing field alike: no media or no
// episodes is an error, while an empty list of episodes is a valid answer.
QList<EpisodePtr> episodesOf(const ServerRecords::AudiobookshelfItem &podcast, const ServerRecords::ImageContext &context)
{
    if (!podcast.media)
        notConvertible(u"media"_s);
    if (!podcast.media->episodes)
        notConvertible(u"media.episodes"_s);
    // The podcast goes along with each episode, as the conversion takes both records.
    return convertAllAt<EpisodePtr>(u"media.episodes"_s, *podcast.media->episodes,
                                    [&podcast, &context](const ServerRecords::AudiobookshelfPodcastEpisode &episode) {
                                        return ServerRecords::episodeFromPodcastEpisode(episode, podcast, context);
                                    });
}

} // namespace

QCoro::Task<QList<PodcastPtr>> AudiobookshelfClient::getAllPodcasts(QString libraryId)
{
    ClientRequest<ResultResponse> get{libraryPath(libraryId, u"items"_s)};
    const auto context = imageContext();
    auto decode = [context](QByteArray body) {
        return ServerRecords::decodePodcastList(std::move(body), context);
    };
    co_return co_await requestOnWorker(std::move(get), std::move(decode), Remember::answer);
}

// Gets the podcast and its episodes from a single answer, so the two cannot stem from different
// states of the server.
QCoro::Task<std::pair<PodcastPtr, QList<EpisodePtr>>> AudiobookshelfClient::getPodcast(QString podcastId)
{
    ClientRequest<AudiobookshelfItem> get{{u"api"_s, u"items"_s, podcastId}};
    try {
        const auto context = imageContext();
        auto decode = [context](QByteArray body) {
            const auto podcast = ServerRecords::decodeRecord<AudiobookshelfItem>(std::move(body));
            // Converted before the episodes, so a fault in the podcast's own fields is reported
            // ahead of one in the list. The decoded record stays untouched, as episodesOf still
            // reads it.
            PodcastPtr converted = ServerRecords::podcastFromAudiobookshelfItem(podcast, context);
            return std::pair<PodcastPtr, QList<EpisodePtr>>{std::move(converted), episodesOf(podcast, context)};
        };
        // The wait has to stand inside the try: the failure of a request surfaces when its task is
        // awaited.
        co_return co_await requestOnWorker(std::move(get), std::move(decode), Remember::nothing);
    } catch (AudiobookshelfClientError) {
        // Every failure of the request is reported alike.
        throw AudiobookshelfClientError::invalidResponse;
    }
}

// Reads the same address as getPodcast but lets an error through as it is, so a caller can still
// tell the kinds of failure apart here.
QCoro::Task<QList<EpisodePtr>> AudiobookshelfClient::getEpisodes(QString podcastId)
{
    ClientRequest<AudiobookshelfItem> get{{u"api"_s, u"items"_s, podcastId}};
    const auto context = imageContext();
    auto decode = [context](QByteArray body) {
        return episodesOf(ServerRecords::decodeRecord<AudiobookshelfItem>(std::move(body)), context);
    };
    co_return co_await requestOnWorker(std::move(get), std::move(decode), Remember::nothing);
}

QCoro::Task<QList<EpisodePtr>> AudiobookshelfClient::getRecentEpisodes(int limit, QString libraryId)
{
    ClientRequest<EpisodesResponse> get{libraryPath(libraryId, u"recent-episodes"_s)};
    // Asks for the first page only: a limit of 25 sends page=0&limit=25. The limit is not checked
    // here, and as part of the query it gives each limit a remembered answer of its own.
    get.query = QList<std::pair<QString, QString>>{{u"page"_s, u"0"_s},
                                                   {u"limit"_s, QString::number(limit)}};
    const auto context = imageContext();
    auto decode = [context](QByteArray body) {
        return ServerRecords::decodeRecentEpisodeList(std::move(body), context);
    };
    co_return co_await requestOnWorker(std::move(get), std::move(decode), Remember::answer);
}

// ---- Authors and series

QCoro::Task<QList<AuthorPtr>> AudiobookshelfClient::getAuthors(QString libraryId)
{
    ClientRequest<AuthorsResponse> get{libraryPath(libraryId, u"authors"_s)};
    const auto context = imageContext();
    auto decode = [context](QByteArray body) {
        return ServerRecords::decodeAuthorList(std::move(body), context);
    };
    co_return co_await requestOnWorker(std::move(get), std::move(decode), Remember::answer);
}

namespace {

// Builds the search behind getAuthorId and getSeriesId. One hit is enough, since both read just
// the first of their kind.
AudiobookshelfClient::ClientRequest<ServerRecords::SearchResponse> firstHitSearch(const QString &name,
                                                                                  const QString &libraryId)
{
    AudiobookshelfClient::ClientRequest<ServerRecords::SearchResponse> get{libraryPath(libraryId, u"search"_s)};
    get.query = QList<std::pair<QString, QString>>{{u"q"_s, name}, {u"limit"_s, u"1"_s}};
    return get;
}

} // namespace

// Finds an id by way of the search. A failed request and a search without hits both end as
// `missing`, where getSeriesId gives an empty optional instead.
QCoro::Task<QString> AudiobookshelfClient::getAuthorId(QString name, QString libraryId)
{
    // Declared outside the try so that it can be read after it. The catch leaves the method, so
    // the value is set wherever it is dereferenced below.
    std::optional<SearchResponse> answer;
    try {
        answer = co_await request(firstHitSearch(name, libraryId));
    } catch (AudiobookshelfClientError) {
        throw AudiobookshelfClientError::missing;
    }
    // The server's first hit is taken as it comes; its name is not compared.
    if (!answer->authors || answer->authors->isEmpty())
        throw AudiobookshelfClientError::missing;
    co_return answer->authors->first().id;
}

// Fetches the author together with the books and series in one request, with the library id sent
// along as a query item.
QCoro::Task<AudiobookshelfClient::AuthorData> AudiobookshelfClient::getAuthorData(QString authorId, QString libraryId)
{
    ClientRequest<AudiobookshelfItem> get{{u"api"_s, u"authors"_s, authorId}};
    // The comma is among the characters requestUrl leaves alone, so the second value arrives as
    // items,series in a single query item.
    get.query = QList<std::pair<QString, QString>>{{u"library"_s, libraryId},
                                                   {u"include"_s, u"items,series"_s}};
    const auto context = imageContext();
    auto decode = [context](QByteArray body) {
        const auto answer = ServerRecords::decodeRecord<AudiobookshelfItem>(std::move(body));
        AuthorData data;
        data.author = ServerRecords::authorFromAudiobookshelfItem(answer, context);
        // Unlike the tracks in getItem, an absent list is no error here: the author is still
        // returned, with that list empty.
        if (answer.libraryItems) {
            data.audiobooks = convertAllAt<AudiobookPtr>(u"libraryItems"_s, *answer.libraryItems, [&context](const AudiobookshelfItem &item) {
                return ServerRecords::audiobookFromAudiobookshelfItem(item, context);
            });
        }
        if (answer.series) {
            data.series = convertAllAt<SeriesPtr>(u"series"_s, *answer.series, [&context](const AudiobookshelfItem &series) {
                return ServerRecords::seriesFromAudiobookshelfItem(series, context);
            });
        }
        return data;
    };
    co_return co_await requestOnWorker(std::move(get), std::move(decode), Remember::nothing);
}

QCoro::Task<std::optional<QString>> AudiobookshelfClient::getSeriesId(QString name, QString libraryId)
{
    std::optional<SearchResponse> answer;
    try {
        answer = co_await request(firstHitSearch(name, libraryId));
    } catch (AudiobookshelfClientError) {
        // Any client error counts as no such series, so the caller cannot tell a lost connection
        // from an unknown name.
        co_return std::nullopt;
    }
    if (!answer->series || answer->series->isEmpty())
        co_return std::nullopt;
    // A series hit wraps the record in an inner `series`, while an author hit holds its id
    // directly.
    co_return answer->series->first().series.id;
}

QCoro::Task<std::optional<SeriesPtr>> AudiobookshelfClient::getSeries(QString seriesId, QString libraryId)
{
    const auto context = imageContext();
    ClientRequest<AudiobookshelfItem> get{{u"api"_s, u"libraries"_s, libraryId, u"series"_s, seriesId}};
    try {
        const auto [answer, url] = co_await requestWithUrl(std::move(get));
        // Stays inside the try as well, so that an AudiobookshelfClientError out of the conversion
        // gives an empty result just like one out of the request.
        co_return convertAnswer(url, [&answer, &context] {
            return ServerRecords::seriesFromAudiobookshelfItem(answer, context);
        });
    } catch (AudiobookshelfClientError) {
        co_return std::nullopt;
    }
}

QCoro::Task<QList<SeriesPtr>> AudiobookshelfClient::getAllSeries(QString libraryId)
{
    ClientRequest<ResultResponse> get{libraryPath(libraryId, u"series"_s)};
    // Everything is asked for as one page, so a library with more than 10000 series is cut there.
    // The remembered key follows the list order, so moving an item here changes the key.
    get.query = QList<std::pair<QString, QString>>{
        {u"sort"_s, u"name"_s}, {u"desc"_s, u"0"_s},
        {u"filter"_s, u"all"_s}, {u"page"_s, u"0"_s},
        {u"limit"_s, u"10000"_s}};
    const auto context = imageContext();
    auto decode = [context](QByteArray body) {
        return ServerRecords::decodeSeriesList(std::move(body), context);
    };
    co_return co_await requestOnWorker(std::move(get), std::move(decode), Remember::answer);
}

// Builds the value of the filter item: the id "abc" gives series.YWJj. Base64 may hold "+" and
// "=", which requestUrl percent-encodes, so the id "ab" leaves as series.YWI%3D.
QString AudiobookshelfClient::seriesFilter(const QString &seriesId)
{
    return u"series."_s + QString::fromLatin1(seriesId.toUtf8().toBase64());
}

// Uses the path of getAllAudiobooks and its decoder; the filter alone narrows the list to the
// series.
QCoro::Task<QList<AudiobookPtr>> AudiobookshelfClient::getAudiobooksInSeries(QString seriesId, QString libraryId)
{
    ClientRequest<ResultResponse> get{libraryPath(libraryId, u"items"_s)};
    // One page of 100 is requested and no further one, so a longer series comes back with its
    // first 100 books.
    get.query = QList<std::pair<QString, QString>>{{u"filter"_s, seriesFilter(seriesId)},
                                                   {u"limit"_s, u"100"_s},
                                                   {u"page"_s, u"0"_s}};
    const auto context = imageContext();
    auto decode = [context](QByteArray body) {
        return ServerRecords::decodeAudiobookList(std::move(body), context);
    };
    co_return co_await requestOnWorker(std::move(get), std::move(decode), Remember::nothing);
}
