// Feeds arbitrary bytes to every answer decoder and converts whatever decodes, as the API client
// would, and to every listing decoder, parsing whole and one list element at a time, whose result
// must be that of decoding the whole answer and converting it: the same objects, or the same
// failure. Only DecodingError may leave a decoder or a conversion; anything else (another
// exception, a crash, a sanitizer report, a listing that disagrees, an answer whose parts are
// well-formed when it is not or the other way round, scanners that cut an answer apart
// differently) is a finding.

#include "Base/Records/Conversion.h"
#include "Base/Records/Decoding.h"
#include "Base/Records/Listings.h"
#include "Base/Records/SplitAnswer.h"
#include "Base/Records/StrictReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

using namespace ServerRecords;

namespace {

const ImageContext context{QUrl(QStringLiteral("https://abs.example.org/sub")), QStringLiteral("token")};

template <typename T, typename Use>
void attempt(const QByteArray &bytes, Use &&use)
{
    try {
        use(decodeRecord<T>(bytes));
    } catch (const DecodingError &error) {
        (void)error.message();
    }
}

// Each conversion on its own, so that one failing entry does not hide the others.
template <typename Convert>
void convert(Convert &&conversion)
{
    try {
        conversion();
    } catch (const DecodingError &) {
    }
}

void convertItem(const AudiobookshelfItem &item)
{
    convert([&] { (void)audiobookFromAudiobookshelfItem(item, context); });
    convert([&] { (void)podcastFromAudiobookshelfItem(item, context); });
    convert([&] { (void)authorFromAudiobookshelfItem(item, context); });
    convert([&] { (void)seriesFromAudiobookshelfItem(item, context); });
    for (const auto &track : item.audioTracks.value_or(QList<AudiobookshelfAudioTrack>()))
        convert([&] { (void)audioTrackFromAudiobookshelfAudioTrack(track); });
    for (const auto &chapter : item.chapters.value_or(QList<AudiobookshelfChapter>()))
        convert([&] { (void)chapterFromAudiobookshelfChapter(chapter); });
    if (item.recentEpisode)
        convert([&] { (void)episodeFromPodcastEpisode(*item.recentEpisode, item, context); });
    if (item.media) {
        for (const auto &track : item.media->tracks.value_or(QList<AudiobookshelfAudioTrack>()))
            convert([&] { (void)audioTrackFromAudiobookshelfAudioTrack(track); });
        for (const auto &episode : item.media->episodes.value_or(QList<AudiobookshelfPodcastEpisode>())) {
            convert([&] { (void)episodeFromPodcastEpisode(episode, item, context); });
            convert([&] { (void)episodeFromRecentEpisode(episode, context); });
            if (episode.audioTrack)
                convert([&] { (void)audioTrackFromAudiobookshelfAudioTrack(*episode.audioTrack); });
        }
    }
    for (const auto *list : {&item.books, &item.series, &item.libraryItems, &item.items}) {
        for (const auto &nested : list->value_or(QList<AudiobookshelfItem>()))
            convertItem(nested);
    }
}

void convertItems(const QList<AudiobookshelfItem> &items)
{
    for (const auto &item : items)
        convertItem(item);
}

// What a decoder gave: the ids of its objects, or the text of its failure.
template <typename Ptr>
QStringList idsOf(const QList<Ptr> &objects)
{
    QStringList ids;
    for (const Ptr &object : objects)
        ids.append(object->id() + QLatin1Char('|') + object->name());
    return ids;
}

template <typename Make>
QStringList outcome(Make &&make)
{
    try {
        return make();
    } catch (const DecodingError &error) {
        return {QStringLiteral("failed: ") + error.message()};
    }
}

void expectSame(const QStringList &listing, const QStringList &whole, const char *what)
{
    if (listing == whole)
        return;
    std::fprintf(stderr, "%s: the listing decoder gave %s, decoding the whole answer %s\n", what,
                 qPrintable(listing.join(QLatin1Char(','))), qPrintable(whole.join(QLatin1Char(','))));
    std::abort();
}

// Each listing decoder, parsing whole and one element at a time, against decodeRecord followed by
// the conversion of every entry. `key` is where the entries stand in the answer.
template <typename Response, typename Ptr, typename List, typename Entries, typename Convert>
void compareListing(const QByteArray &bytes, const char *key, List &&listing, Entries &&entries, Convert &&convert)
{
    const QStringList whole = outcome([&] {
        return idsOf(convertAllAt<Ptr>(QString::fromLatin1(key), entries(decodeRecord<Response>(bytes)), convert));
    });
    for (const qsizetype splitFrom : {splitAnswerBytes, qsizetype(0)})
        expectSame(outcome([&] { return idsOf(listing(bytes, context, splitFrom)); }), whole, key);
}

void compareListings(const QByteArray &bytes)
{
    const auto results = [](const ResultResponse &answer) { return answer.results; };
    compareListing<ResultResponse, AudiobookPtr>(bytes, "results", decodeAudiobookList, results,
                                                 [](const auto &e) { return audiobookFromAudiobookshelfItem(e, context); });
    compareListing<ResultResponse, PodcastPtr>(bytes, "results", decodePodcastList, results,
                                               [](const auto &e) { return podcastFromAudiobookshelfItem(e, context); });
    compareListing<ResultResponse, SeriesPtr>(bytes, "results", decodeSeriesList, results,
                                              [](const auto &e) { return seriesFromAudiobookshelfItem(e, context); });
    compareListing<AuthorsResponse, AuthorPtr>(bytes, "authors", decodeAuthorList,
                                               [](const AuthorsResponse &answer) { return answer.authors; },
                                               [](const auto &e) { return authorFromAudiobookshelfItem(e, context); });
    compareListing<EpisodesResponse, EpisodePtr>(bytes, "episodes", decodeRecentEpisodeList,
                                                 [](const EpisodesResponse &answer) { return answer.episodes; },
                                                 [](const auto &e) { return episodeFromRecentEpisode(e, context); });
    // The search: its four lists, converted in the order books, podcasts, authors, series.
    const auto hitsOf = [](const SearchHits &hits) {
        return QStringList{idsOf(hits.audiobooks).join(u','), idsOf(hits.podcasts).join(u','),
                           idsOf(hits.authors).join(u','), idsOf(hits.series).join(u',')};
    };
    const QStringList whole = outcome([&] {
        const SearchResponse answer = decodeRecord<SearchResponse>(bytes);
        SearchHits hits;
        const QList<SearchResponse::SearchLibraryItem> none;
        hits.audiobooks = convertAllAt<AudiobookPtr>(QStringLiteral("book"), answer.book.value_or(none), [](const auto &hit) {
            return convertAt(QStringLiteral("libraryItem"), [&] { return audiobookFromAudiobookshelfItem(hit.libraryItem, context); });
        });
        hits.podcasts = convertAllAt<PodcastPtr>(QStringLiteral("podcast"), answer.podcast.value_or(none), [](const auto &hit) {
            return convertAt(QStringLiteral("libraryItem"), [&] { return podcastFromAudiobookshelfItem(hit.libraryItem, context); });
        });
        hits.authors = convertAllAt<AuthorPtr>(QStringLiteral("authors"), answer.authors.value_or(QList<AudiobookshelfItem>()),
                                               [](const auto &e) { return authorFromAudiobookshelfItem(e, context); });
        hits.series = convertAllAt<SeriesPtr>(QStringLiteral("series"), answer.series.value_or(QList<SearchResponse::SearchSeries>()),
                                              [](const auto &hit) { return seriesFromSearchSeries(hit.series, hit.books, context); });
        return hitsOf(hits);
    });
    for (const qsizetype splitFrom : {splitAnswerBytes, qsizetype(0)})
        expectSame(outcome([&] { return hitsOf(decodeSearchHits(bytes, context, splitFrom)); }), whole, "search");
}

// What cutting the lists out of the answer gave: the elements' places, or that it could not be
// cut, or that a part is not well-formed.
QStringList cutOf(const QByteArray &roomy, Strict::SplitAnswer::Scanner scanner)
{
    try {
        std::optional<Strict::SplitAnswer> split = Strict::SplitAnswer::cut(roomy, scanner);
        if (!split)
            return {QStringLiteral("not cut")};
        split->checkUnread();
        QStringList ranges;
        for (const auto &[begin, end] : split->elementRanges())
            ranges.append(QString::number(begin) + u'-' + QString::number(end));
        return ranges;
    } catch (const Strict::SplitAnswer::Malformed &) {
        return {QStringLiteral("malformed")};
    }
}

// Every scanner cuts alike, and the parts are well-formed exactly when the whole answer is.
void checkCuts(const QByteArray &roomy)
{
    const QList<Strict::SplitAnswer::Scanner> scanners = Strict::SplitAnswer::scanners();
    const QStringList cut = cutOf(roomy, scanners.first());
    for (const Strict::SplitAnswer::Scanner scanner : scanners)
        expectSame(cutOf(roomy, scanner), cut, "scanners");
    bool wellFormed = true;
    try {
        const Strict::Document whole(roomy);
    } catch (const DecodingError &) {
        wellFormed = false;
    }
    if (cut != QStringList{QStringLiteral("not cut")} && (cut == QStringList{QStringLiteral("malformed")}) == wellFormed) {
        std::fprintf(stderr, "cut: the parts are %swell-formed, the whole answer %s\n", wellFormed ? "not " : "",
                     wellFormed ? "is" : "is not");
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A copy without spare capacity: the decoder must pad it itself.
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    attempt<AudiobookshelfItem>(bytes, convertItem);
    attempt<MediaProgress>(bytes, [](const MediaProgress &) {});
    attempt<LibrariesResponse>(bytes, [](const LibrariesResponse &) {});
    attempt<EpisodesResponse>(bytes, [](const EpisodesResponse &answer) {
        for (const auto &episode : answer.episodes)
            convert([&] { (void)episodeFromRecentEpisode(episode, context); });
    });
    attempt<SearchResponse>(bytes, [](const SearchResponse &answer) {
        for (const auto *hits : {&answer.book, &answer.podcast}) {
            for (const auto &hit : hits->value_or(QList<SearchResponse::SearchLibraryItem>()))
                convertItem(hit.libraryItem);
        }
        for (const auto &hit : answer.series.value_or(QList<SearchResponse::SearchSeries>()))
            convert([&] { (void)seriesFromSearchSeries(hit.series, hit.books, context); });
        convertItems(answer.authors.value_or(QList<AudiobookshelfItem>()));
    });
    attempt<AuthorsResponse>(bytes, [](const AuthorsResponse &answer) { convertItems(answer.authors); });
    attempt<AuthorizationResponse>(bytes, [](const AuthorizationResponse &) {});
    attempt<PingResponse>(bytes, [](const PingResponse &) {});
    attempt<ResultResponse>(bytes, [](const ResultResponse &answer) { convertItems(answer.results); });
    attempt<HomeRowsResponse>(bytes, [](const HomeRowsResponse &rows) {
        for (const auto &row : rows)
            convertItems(row.entities);
    });
    compareListings(bytes);
    // The same bytes with room after them are parsed where they stand.
    QByteArray roomy = bytes;
    roomy.reserve(roomy.size() + 64);
    compareListing<ResultResponse, AudiobookPtr>(roomy, "results", decodeAudiobookList,
                                                 [](const ResultResponse &answer) { return answer.results; },
                                                 [](const auto &e) { return audiobookFromAudiobookshelfItem(e, context); });
    checkCuts(roomy);
    return 0;
}
