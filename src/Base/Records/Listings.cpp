#include "Base/Records/Listings.h"

#include "Base/Records/RecordReaders.h"

#include <utility>

namespace ServerRecords::Strict {

namespace {

// A list field whose entries are converted as they are read. After an entry that cannot be
// converted, the rest are still decoded (a decoding failure further on comes first) but no longer
// converted.
template <typename Record, typename Out, typename Convert>
struct ConvertedList {
    using IsConvertedList = void;

    Convert convert;
    QList<Out> out;
    std::optional<DecodingError> failure;

    void throwFailure() const
    {
        if (failure)
            throw *failure;
    }
};

template <typename Record, typename Out, typename Convert>
ConvertedList<Record, Out, Convert> converted(Convert convert)
{
    return {std::move(convert), {}, std::nullopt};
}

// Absent or null: no entries.
template <typename Record, typename Out, typename Convert>
void read(Reader &r, Value v, ConvertedList<Record, Out, Convert> &list)
{
    if (Reader::isNull(v))
        return;
    if (v.is_array())
        list.out.reserve(qsizetype(v.get_array().value_unsafe().size()));
    r.array(v, [&](Value element) {
        if (Reader::isNull(element))
            r.fail(DecodingError::Kind::nullValue);
        Record record;
        read(r, element, record);
        if (list.failure)
            return;
        try {
            list.out.append(list.convert(record));
        } catch (const DecodingError &error) {
            list.failure = error.prefixed(r.pathText());
        }
    });
}

template <typename ReadRoot>
void decodeListing(QByteArray json, ReadRoot &&readRoot)
{
    decodeDocument<bool>(std::move(json), [&](Reader &reader, Value root) {
        if (Reader::isNull(root))
            reader.fail(DecodingError::Kind::nullValue);
        readRoot(reader, root);
        return true;
    });
}

// Entries of {"results": [...]} converted by `convert(record, context)`.
template <typename Out, typename Convert>
QList<Out> decodeResults(QByteArray json, const ImageContext &context, Convert convert)
{
    auto list = converted<AudiobookshelfItem, Out>(
        [&](const AudiobookshelfItem &item) { return convert(item, context); });
    decodeListing(std::move(json), [&](Reader &r, Value root) { readResults(r, root, list); });
    list.throwFailure();
    return std::move(list.out);
}

} // namespace

} // namespace ServerRecords::Strict

namespace ServerRecords {

using Strict::converted;
using Strict::decodeListing;

QList<AudiobookPtr> decodeAudiobookList(QByteArray json, const ImageContext &context)
{
    return Strict::decodeResults<AudiobookPtr>(std::move(json), context, audiobookFromAudiobookshelfItem);
}

QList<PodcastPtr> decodePodcastList(QByteArray json, const ImageContext &context)
{
    return Strict::decodeResults<PodcastPtr>(std::move(json), context, podcastFromAudiobookshelfItem);
}

QList<SeriesPtr> decodeSeriesList(QByteArray json, const ImageContext &context)
{
    return Strict::decodeResults<SeriesPtr>(std::move(json), context, seriesFromAudiobookshelfItem);
}

QList<AuthorPtr> decodeAuthorList(QByteArray json, const ImageContext &context)
{
    auto list = converted<AudiobookshelfItem, AuthorPtr>(
        [&](const AudiobookshelfItem &item) { return authorFromAudiobookshelfItem(item, context); });
    decodeListing(std::move(json), [&](Strict::Reader &r, Strict::Value root) { Strict::readAuthors(r, root, list); });
    list.throwFailure();
    return std::move(list.out);
}

QList<EpisodePtr> decodeRecentEpisodeList(QByteArray json, const ImageContext &context)
{
    auto list = converted<AudiobookshelfPodcastEpisode, EpisodePtr>(
        [&](const AudiobookshelfPodcastEpisode &episode) { return episodeFromRecentEpisode(episode, context); });
    decodeListing(std::move(json), [&](Strict::Reader &r, Strict::Value root) { Strict::readEpisodes(r, root, list); });
    list.throwFailure();
    return std::move(list.out);
}

SearchHits decodeSearchHits(QByteArray json, const ImageContext &context)
{
    using Hit = SearchResponse::SearchLibraryItem;
    auto books = converted<Hit, AudiobookPtr>([&](const Hit &hit) {
        return convertAt(QStringLiteral("libraryItem"), [&] { return audiobookFromAudiobookshelfItem(hit.libraryItem, context); });
    });
    auto podcasts = converted<Hit, PodcastPtr>([&](const Hit &hit) {
        return convertAt(QStringLiteral("libraryItem"), [&] { return podcastFromAudiobookshelfItem(hit.libraryItem, context); });
    });
    auto series = converted<SearchResponse::SearchSeries, SeriesPtr>(
        [&](const SearchResponse::SearchSeries &hit) { return seriesFromSearchSeries(hit.series, hit.books, context); });
    auto authors = converted<AudiobookshelfItem, AuthorPtr>(
        [&](const AudiobookshelfItem &author) { return authorFromAudiobookshelfItem(author, context); });
    decodeListing(std::move(json), [&](Strict::Reader &r, Strict::Value root) {
        Strict::readSearch(r, root, books, podcasts, series, authors);
    });
    // An unconvertible hit of the books comes first, then of the podcasts, authors and series.
    books.throwFailure();
    podcasts.throwFailure();
    authors.throwFailure();
    series.throwFailure();
    return SearchHits{std::move(books.out), std::move(podcasts.out), std::move(authors.out), std::move(series.out)};
}

} // namespace ServerRecords
