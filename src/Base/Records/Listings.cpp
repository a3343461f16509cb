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

// The entries of an answer's one list, read by `readEnvelope(reader, root, list)`, each converted
// by `convert(record, context)`.
template <typename Record, typename Out, typename ReadEnvelope, typename Convert>
QList<Out> decodeList(QByteArray json, const ImageContext &context, ReadEnvelope readEnvelope, Convert convert)
{
    auto list = converted<Record, Out>([&](const Record &record) { return convert(record, context); });
    decodeListing(std::move(json), [&](Reader &r, Value root) { readEnvelope(r, root, list); });
    list.throwFailure();
    return std::move(list.out);
}

const auto results = [](Reader &r, Value root, auto &list) { readResults(r, root, list); };

} // namespace

} // namespace ServerRecords::Strict

namespace ServerRecords {

using Strict::converted;
using Strict::decodeList;
using Strict::decodeListing;

QList<AudiobookPtr> decodeAudiobookList(QByteArray json, const ImageContext &context)
{
    return decodeList<AudiobookshelfItem, AudiobookPtr>(std::move(json), context, Strict::results,
                                                        audiobookFromAudiobookshelfItem);
}

QList<PodcastPtr> decodePodcastList(QByteArray json, const ImageContext &context)
{
    return decodeList<AudiobookshelfItem, PodcastPtr>(std::move(json), context, Strict::results,
                                                      podcastFromAudiobookshelfItem);
}

QList<SeriesPtr> decodeSeriesList(QByteArray json, const ImageContext &context)
{
    return decodeList<AudiobookshelfItem, SeriesPtr>(std::move(json), context, Strict::results,
                                                     seriesFromAudiobookshelfItem);
}

QList<AuthorPtr> decodeAuthorList(QByteArray json, const ImageContext &context)
{
    return decodeList<AudiobookshelfItem, AuthorPtr>(
        std::move(json), context, [](Strict::Reader &r, Strict::Value root, auto &list) { Strict::readAuthors(r, root, list); },
        authorFromAudiobookshelfItem);
}

QList<EpisodePtr> decodeRecentEpisodeList(QByteArray json, const ImageContext &context)
{
    return decodeList<AudiobookshelfPodcastEpisode, EpisodePtr>(
        std::move(json), context, [](Strict::Reader &r, Strict::Value root, auto &list) { Strict::readEpisodes(r, root, list); },
        episodeFromRecentEpisode);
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
