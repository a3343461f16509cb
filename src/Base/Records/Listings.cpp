#include "Base/Records/Listings.h"

#include "Base/Records/RecordReaders.h"
#include "Base/Records/SplitAnswer.h"

#include <type_traits>
#include <utility>
#include <vector>

namespace ServerRecords::Strict {

namespace {

// A list field whose entries are converted as they are read. After an entry that cannot be
// converted, the rest are still decoded (a decoding failure further on comes first) but no longer
// converted.
template <typename Record, typename Out, typename Convert>
struct ConvertedList {
    using IsConvertedList = void;

    Convert convert;
    SplitAnswer *split; // the answer it is read from, when split (it is then a list at the root)
    QList<Out> out;
    std::optional<DecodingError> failure;

    void throwFailure() const
    {
        if (failure)
            throw *failure;
    }
};

template <typename Record, typename Out, typename Convert>
ConvertedList<Record, Out, Convert> converted(SplitAnswer *split, Convert convert)
{
    return {std::move(convert), split, {}, std::nullopt};
}

// Absent or null: no entries.
template <typename Record, typename Out, typename Convert>
void read(Reader &r, Value v, ConvertedList<Record, Out, Convert> &list)
{
    if (Reader::isNull(v))
        return;
    // One entry: decoded, then converted into `out` unless an entry before failed to convert.
    const auto entry = [&list](Reader &reader, Value element, QList<Out> &out, std::optional<DecodingError> &failure) {
        if (Reader::isNull(element))
            reader.fail(DecodingError::Kind::nullValue);
        Record record;
        read(reader, element, record);
        if (failure)
            return;
        try {
            out.append(list.convert(record));
        } catch (const DecodingError &error) {
            failure = error.prefixed(reader.pathText());
        }
    };
    // The lists of a split answer are markers of their elements, read in runs on several threads
    // (each run converts into a list of its own; the first failure in document order counts).
    if (list.split && v.is_array()) {
        struct Run {
            QList<Out> out;
            std::optional<DecodingError> failure;
        };
        std::vector<Run> runs = list.split->template elementsInRuns<Run>(
            r, v, [&](Run &run, Reader &reader, Value element) { entry(reader, element, run.out, run.failure); });
        qsizetype total = list.out.size();
        for (const Run &run : runs)
            total += run.out.size();
        list.out.reserve(total);
        for (Run &run : runs) {
            if (list.failure)
                break;
            list.failure = std::move(run.failure);
            list.out.append(std::move(run.out));
        }
        return;
    }
    if (v.is_array())
        list.out.reserve(qsizetype(v.get_array().value_unsafe().size()));
    r.array(v, [&](Value element) { entry(r, element, list.out, list.failure); });
}

// Decodes a listing answer by `readRoot(reader, root, split)`, which reads the lists of its root
// value, made with `split` (null when the answer is parsed whole), and answers the result. An
// answer of `splitFrom` bytes or more is split; should a part of it not be well-formed, the whole
// answer is parsed, for the failure that any answer gives.
template <typename ReadRoot>
auto decodeListing(QByteArray json, qsizetype splitFrom, ReadRoot &&readRoot)
{
    using Result = std::invoke_result_t<ReadRoot &, Reader &, Value, SplitAnswer *>;
    const auto readNonNull = [&](Reader &reader, Value root, SplitAnswer *split) {
        if (Reader::isNull(root))
            reader.fail(DecodingError::Kind::nullValue);
        return readRoot(reader, root, split);
    };
    if (json.size() >= splitFrom) {
        // The parts are parsed where they stand. (Bytes with room only before them keep no more
        // after reserving: those are parsed whole.)
        if (!hasPaddingRoom(json))
            json.reserve(json.size() + qsizetype(simdjson::SIMDJSON_PADDING));
        try {
            if (std::optional<SplitAnswer> split = hasPaddingRoom(json) ? SplitAnswer::cut(json) : std::nullopt) {
                Reader reader;
                try {
                    Result result = readNonNull(reader, split->root(), &*split);
                    split->checkUnread();
                    return result;
                } catch (const DecodingError &) {
                    // A part further on that is not well-formed fails the answer first.
                    split->checkUnread();
                    throw;
                }
            }
        } catch (const SplitAnswer::Malformed &) {
        }
    }
    return decodeDocument<Result>(std::move(json), [&](Reader &reader, Value root) {
        return readNonNull(reader, root, nullptr);
    });
}

// The entries of an answer's one list, read by `readEnvelope(reader, root, list)`, each converted
// by `convert(record, context)`.
template <typename Record, typename Out, typename ReadEnvelope, typename Convert>
QList<Out> decodeList(QByteArray json, qsizetype splitFrom, const ImageContext &context, ReadEnvelope readEnvelope,
                      Convert convert)
{
    return decodeListing(std::move(json), splitFrom, [&](Reader &r, Value root, SplitAnswer *split) {
        auto list = converted<Record, Out>(split, [&](const Record &record) { return convert(record, context); });
        readEnvelope(r, root, list);
        list.throwFailure();
        return std::move(list.out);
    });
}

const auto results = [](Reader &r, Value root, auto &list) { readResults(r, root, list); };

} // namespace

} // namespace ServerRecords::Strict

namespace ServerRecords {

using Strict::converted;
using Strict::decodeList;
using Strict::decodeListing;

QList<AudiobookPtr> decodeAudiobookList(QByteArray json, const ImageContext &context, qsizetype splitFrom)
{
    return decodeList<AudiobookshelfItem, AudiobookPtr>(std::move(json), splitFrom, context, Strict::results,
                                                        audiobookFromAudiobookshelfItem);
}

QList<PodcastPtr> decodePodcastList(QByteArray json, const ImageContext &context, qsizetype splitFrom)
{
    return decodeList<AudiobookshelfItem, PodcastPtr>(std::move(json), splitFrom, context, Strict::results,
                                                      podcastFromAudiobookshelfItem);
}

QList<SeriesPtr> decodeSeriesList(QByteArray json, const ImageContext &context, qsizetype splitFrom)
{
    return decodeList<AudiobookshelfItem, SeriesPtr>(std::move(json), splitFrom, context, Strict::results,
                                                     seriesFromAudiobookshelfItem);
}

QList<AuthorPtr> decodeAuthorList(QByteArray json, const ImageContext &context, qsizetype splitFrom)
{
    return decodeList<AudiobookshelfItem, AuthorPtr>(
        std::move(json), splitFrom, context, [](Strict::Reader &r, Strict::Value root, auto &list) { Strict::readAuthors(r, root, list); },
        authorFromAudiobookshelfItem);
}

QList<EpisodePtr> decodeRecentEpisodeList(QByteArray json, const ImageContext &context, qsizetype splitFrom)
{
    return decodeList<AudiobookshelfPodcastEpisode, EpisodePtr>(
        std::move(json), splitFrom, context, [](Strict::Reader &r, Strict::Value root, auto &list) { Strict::readEpisodes(r, root, list); },
        episodeFromRecentEpisode);
}

SearchHits decodeSearchHits(QByteArray json, const ImageContext &context, qsizetype splitFrom)
{
    using Hit = SearchResponse::SearchLibraryItem;
    return decodeListing(std::move(json), splitFrom, [&](Strict::Reader &r, Strict::Value root, Strict::SplitAnswer *split) {
        auto books = converted<Hit, AudiobookPtr>(split, [&](const Hit &hit) {
            return convertAt(QStringLiteral("libraryItem"), [&] { return audiobookFromAudiobookshelfItem(hit.libraryItem, context); });
        });
        auto podcasts = converted<Hit, PodcastPtr>(split, [&](const Hit &hit) {
            return convertAt(QStringLiteral("libraryItem"), [&] { return podcastFromAudiobookshelfItem(hit.libraryItem, context); });
        });
        auto series = converted<SearchResponse::SearchSeries, SeriesPtr>(
            split, [&](const SearchResponse::SearchSeries &hit) { return seriesFromSearchSeries(hit.series, hit.books, context); });
        auto authors = converted<AudiobookshelfItem, AuthorPtr>(
            split, [&](const AudiobookshelfItem &author) { return authorFromAudiobookshelfItem(author, context); });
        Strict::readSearch(r, root, books, podcasts, series, authors);
        // An unconvertible hit of the books comes first, then of the podcasts, authors and series.
        books.throwFailure();
        podcasts.throwFailure();
        authors.throwFailure();
        series.throwFailure();
        return SearchHits{std::move(books.out), std::move(podcasts.out), std::move(authors.out), std::move(series.out)};
    });
}

} // namespace ServerRecords
