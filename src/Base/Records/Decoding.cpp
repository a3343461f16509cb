#include "Base/Records/Decoding.h"
#include "Base/Records/RecordReaders.h"

#include <utility>

namespace ServerRecords {

namespace {

QString kindText(DecodingError::Kind kind)
{
    switch (kind) {
    case DecodingError::Kind::notJson: return QStringLiteral("not a JSON document");
    case DecodingError::Kind::missingKey: return QStringLiteral("required key missing");
    case DecodingError::Kind::nullValue: return QStringLiteral("required value is null");
    case DecodingError::Kind::wrongType: return QStringLiteral("value of the wrong JSON type");
    case DecodingError::Kind::notWhole: return QStringLiteral("number is not whole");
    case DecodingError::Kind::outOfRange: return QStringLiteral("number out of range");
    case DecodingError::Kind::tooDeep: return QStringLiteral("nested too deeply");
    case DecodingError::Kind::notConvertible: return QStringLiteral("required for conversion but absent");
    }
    return {};
}

} // namespace

DecodingError::DecodingError(Kind kind, QString path)
    : m_kind(kind), m_path(std::move(path)), m_what(message().toUtf8())
{
}

QString DecodingError::message() const
{
    return m_path.isEmpty() ? kindText(m_kind) : m_path + QStringLiteral(": ") + kindText(m_kind);
}

const char *DecodingError::what() const noexcept { return m_what.constData(); }

DecodingError DecodingError::prefixed(const QString &prefix) const
{
    if (m_path.isEmpty() || m_path.startsWith(QLatin1Char('[')))
        return DecodingError(m_kind, prefix + m_path);
    return DecodingError(m_kind, prefix + QLatin1Char('.') + m_path);
}

} // namespace ServerRecords

// ---------------------------------------------------------------------------------------------
// Record decoders. Each iterates its object once and dispatches by key; the strict reader checks
// every type.

namespace ServerRecords::Strict {

namespace {

using Item = AudiobookshelfItem;
using Track = AudiobookshelfAudioTrack;
using Episode = AudiobookshelfPodcastEpisode;

} // namespace

void read(Reader &r, Value v, Item &out);

void read(Reader &r, Value v, AudiobookshelfItemSeries &out)
{
    r.object(v, [&](Key key, Value f) {
        return optional(r, key, f, "id", out.id) || optional(r, key, f, "name", out.name)
            || optional(r, key, f, "sequence", out.sequence);
    });
}

namespace {

// The metadata's series reference is read tolerantly: whatever does not decode as one series
// object (or, as the server sends in item details and search hits, as the first element of an
// array of them) reads as none.
std::optional<AudiobookshelfItemSeries> tolerantSeries(Reader &r, Value v)
{
    const size_t depth = r.pathDepth();
    try {
        std::optional<AudiobookshelfItemSeries> series;
        if (v.is_object()) {
            read(r, v, series.emplace());
        } else if (v.is_array()) {
            const dom::array array = v.get_array().value_unsafe();
            if (array.size() > 0 && (*array.begin()).is_object())
                read(r, *array.begin(), series.emplace());
        }
        return series;
    } catch (const DecodingError &) {
        r.truncatePath(depth);
        return std::nullopt;
    }
}

} // namespace

void read(Reader &r, Value v, AudiobookshelfItemMetadata &out)
{
    bool genres = false;
    r.object(v, [&](Key key, Value f) {
        if (key.is("series")) {
            out.series = tolerantSeries(r, f);
            return true;
        }
        return optional(r, key, f, "title", out.title)
            || optional(r, key, f, "titleIgnorePrefix", out.titleIgnorePrefix)
            || optional(r, key, f, "subtitle", out.subtitle)
            || optional(r, key, f, "description", out.description)
            || optional(r, key, f, "authorName", out.authorName)
            || optional(r, key, f, "author", out.author)
            || optional(r, key, f, "narratorName", out.narratorName)
            || optional(r, key, f, "publisher", out.publisher)
            || optional(r, key, f, "seriesName", out.seriesName)
            || required(r, key, f, "genres", out.genres, genres)
            || optional(r, key, f, "publishedYear", out.publishedYear)
            || optional(r, key, f, "releaseDate", out.releaseDate)
            || optional(r, key, f, "isbn", out.isbn)
            || optional(r, key, f, "language", out.language)
            || optional(r, key, f, "explicit", out.explicit_)
            || optional(r, key, f, "abridged", out.abridged)
            || optional(r, key, f, "type", out.type);
    });
    present(r, "genres", genres);
}

void read(Reader &r, Value v, Track::AudioTrackMetadata &out)
{
    r.object(v, [&](Key key, Value f) { return optional(r, key, f, "ext", out.ext); });
}

void read(Reader &r, Value v, Track &out)
{
    bool startOffset = false, duration = false, contentUrl = false, mimeType = false;
    r.object(v, [&](Key key, Value f) {
        return optional(r, key, f, "index", out.index)
            || required(r, key, f, "startOffset", out.startOffset, startOffset)
            || required(r, key, f, "duration", out.duration, duration)
            || required(r, key, f, "contentUrl", out.contentUrl, contentUrl)
            || required(r, key, f, "mimeType", out.mimeType, mimeType)
            || optional(r, key, f, "codec", out.codec)
            || optional(r, key, f, "metadata", out.metadata);
    });
    present(r, "startOffset", startOffset);
    present(r, "duration", duration);
    present(r, "contentUrl", contentUrl);
    present(r, "mimeType", mimeType);
}

void read(Reader &r, Value v, AudiobookshelfChapter &out)
{
    bool id = false, start = false, end = false, title = false;
    r.object(v, [&](Key key, Value f) {
        return required(r, key, f, "id", out.id, id) || required(r, key, f, "start", out.start, start)
            || required(r, key, f, "end", out.end, end)
            || required(r, key, f, "title", out.title, title);
    });
    present(r, "id", id);
    present(r, "start", start);
    present(r, "end", end);
    present(r, "title", title);
}

void read(Reader &r, Value v, Episode::AudiobookshelfItemPodcast &out)
{
    bool id = false, libraryItemId = false, metadata = false;
    r.object(v, [&](Key key, Value f) {
        return required(r, key, f, "id", out.id, id)
            || required(r, key, f, "libraryItemId", out.libraryItemId, libraryItemId)
            || optional(r, key, f, "author", out.author)
            || optional(r, key, f, "coverPath", out.coverPath)
            || required(r, key, f, "metadata", out.metadata, metadata);
    });
    present(r, "id", id);
    present(r, "libraryItemId", libraryItemId);
    present(r, "metadata", metadata);
}

void read(Reader &r, Value v, Episode::PodcastMetadata &out)
{
    r.object(v, [&](Key key, Value f) { return optional(r, key, f, "size", out.size); });
}

void read(Reader &r, Value v, Episode::PodcastAudioFile &out)
{
    r.object(v, [&](Key key, Value f) {
        return optional(r, key, f, "duration", out.duration) || optional(r, key, f, "codec", out.codec)
            || optional(r, key, f, "channelLayout", out.channelLayout)
            || optional(r, key, f, "metadata", out.metadata);
    });
}

void read(Reader &r, Value v, Episode &out)
{
    r.object(v, [&](Key key, Value f) {
        return optional(r, key, f, "id", out.id) || optional(r, key, f, "podcastId", out.podcastId)
            || optional(r, key, f, "libraryItemId", out.libraryItemId)
            || optional(r, key, f, "index", out.index) || optional(r, key, f, "season", out.season)
            || optional(r, key, f, "episode", out.episode) || optional(r, key, f, "title", out.title)
            || optional(r, key, f, "description", out.description)
            || optional(r, key, f, "pubDate", out.pubDate)
            || optional(r, key, f, "publishedAt", out.publishedAt)
            || optional(r, key, f, "addedAt", out.addedAt)
            || optional(r, key, f, "updatedAt", out.updatedAt)
            || optional(r, key, f, "size", out.size) || optional(r, key, f, "duration", out.duration)
            || optional(r, key, f, "audioFile", out.audioFile)
            || optional(r, key, f, "audioTrack", out.audioTrack)
            || optional(r, key, f, "podcast", out.podcast)
            || optional(r, key, f, "chapters", out.chapters);
    });
}

void read(Reader &r, Value v, AudiobookshelfItemMedia &out)
{
    bool metadata = false;
    r.object(v, [&](Key key, Value f) {
        return required(r, key, f, "metadata", out.metadata, metadata)
            || optional(r, key, f, "coverPath", out.coverPath)
            || optional(r, key, f, "duration", out.duration)
            || optional(r, key, f, "tags", out.tags)
            || optional(r, key, f, "numTracks", out.numTracks)
            || optional(r, key, f, "numAudioFiles", out.numAudioFiles)
            || optional(r, key, f, "numChapters", out.numChapters)
            || optional(r, key, f, "numMissingParts", out.numMissingParts)
            || optional(r, key, f, "numInvalidAudioFiles", out.numInvalidAudioFiles)
            || optional(r, key, f, "numEpisodes", out.numEpisodes)
            || optional(r, key, f, "tracks", out.tracks)
            || optional(r, key, f, "episodes", out.episodes)
            || optional(r, key, f, "chapters", out.chapters);
    });
    present(r, "metadata", metadata);
}

void read(Reader &r, Value v, Item &out)
{
    bool id = false;
    r.object(v, [&](Key key, Value f) {
        return required(r, key, f, "id", out.id, id) || optional(r, key, f, "libraryId", out.libraryId)
            || optional(r, key, f, "path", out.path)
            || optional(r, key, f, "mediaType", out.mediaType)
            || optional(r, key, f, "type", out.type) || optional(r, key, f, "addedAt", out.addedAt)
            || optional(r, key, f, "updatedAt", out.updatedAt)
            || optional(r, key, f, "size", out.size) || optional(r, key, f, "media", out.media)
            || optional(r, key, f, "books", out.books) || optional(r, key, f, "series", out.series)
            || optional(r, key, f, "libraryItems", out.libraryItems)
            || optional(r, key, f, "items", out.items)
            || optional(r, key, f, "numEpisodes", out.numEpisodes)
            || optional(r, key, f, "recentEpisode", out.recentEpisode)
            || optional(r, key, f, "isLocal", out.isLocal) || optional(r, key, f, "name", out.name)
            || optional(r, key, f, "description", out.description)
            || optional(r, key, f, "numBooks", out.numBooks)
            || optional(r, key, f, "imagePath", out.imagePath)
            || optional(r, key, f, "startTime", out.startTime)
            || optional(r, key, f, "audioTracks", out.audioTracks)
            || optional(r, key, f, "chapters", out.chapters);
    });
    present(r, "id", id);
}

void read(Reader &r, Value v, MediaProgress &out)
{
    bool id = false, libraryItemId = false, duration = false, progress = false, currentTime = false,
         hide = false, lastUpdate = false, startedAt = false;
    r.object(v, [&](Key key, Value f) {
        return required(r, key, f, "id", out.id, id)
            || required(r, key, f, "libraryItemId", out.libraryItemId, libraryItemId)
            || optional(r, key, f, "episodeId", out.episodeId)
            || required(r, key, f, "duration", out.duration, duration)
            || required(r, key, f, "progress", out.progress, progress)
            || required(r, key, f, "currentTime", out.currentTime, currentTime)
            || required(r, key, f, "hideFromContinueListening", out.hideFromContinueListening, hide)
            || required(r, key, f, "lastUpdate", out.lastUpdate, lastUpdate)
            || required(r, key, f, "startedAt", out.startedAt, startedAt);
    });
    present(r, "id", id);
    present(r, "libraryItemId", libraryItemId);
    present(r, "duration", duration);
    present(r, "progress", progress);
    present(r, "currentTime", currentTime);
    present(r, "hideFromContinueListening", hide);
    present(r, "lastUpdate", lastUpdate);
    present(r, "startedAt", startedAt);
}

void read(Reader &r, Value v, LibrariesResponse::Library &out)
{
    bool id = false, name = false, mediaType = false, displayOrder = false;
    r.object(v, [&](Key key, Value f) {
        return required(r, key, f, "id", out.id, id) || required(r, key, f, "name", out.name, name)
            || required(r, key, f, "mediaType", out.mediaType, mediaType)
            || required(r, key, f, "displayOrder", out.displayOrder, displayOrder);
    });
    present(r, "id", id);
    present(r, "name", name);
    present(r, "mediaType", mediaType);
    present(r, "displayOrder", displayOrder);
}

void read(Reader &r, Value v, LibrariesResponse &out)
{
    bool libraries = false;
    r.object(v, [&](Key key, Value f) {
        return required(r, key, f, "libraries", out.libraries, libraries);
    });
    present(r, "libraries", libraries);
}

void read(Reader &r, Value v, EpisodesResponse &out) { readEpisodes(r, v, out.episodes); }

void read(Reader &r, Value v, SearchResponse::SearchLibraryItem &out)
{
    bool libraryItem = false;
    r.object(v, [&](Key key, Value f) {
        return optional(r, key, f, "matchKey", out.matchKey)
            || optional(r, key, f, "matchText", out.matchText)
            || required(r, key, f, "libraryItem", out.libraryItem, libraryItem);
    });
    present(r, "libraryItem", libraryItem);
}

void read(Reader &r, Value v, SearchResponse::SearchSeries &out)
{
    bool series = false, books = false;
    r.object(v, [&](Key key, Value f) {
        return required(r, key, f, "series", out.series, series)
            || required(r, key, f, "books", out.books, books);
    });
    present(r, "series", series);
    present(r, "books", books);
}

void read(Reader &r, Value v, SearchResponse &out) { readSearch(r, v, out.book, out.podcast, out.series, out.authors); }

void read(Reader &r, Value v, AuthorsResponse &out) { readAuthors(r, v, out.authors); }

void read(Reader &r, Value v, AuthorizationResponse::User &out)
{
    bool id = false, token = false, username = false, mediaProgress = false;
    r.object(v, [&](Key key, Value f) {
        return required(r, key, f, "id", out.id, id) || required(r, key, f, "token", out.token, token)
            || required(r, key, f, "username", out.username, username)
            || required(r, key, f, "mediaProgress", out.mediaProgress, mediaProgress);
    });
    present(r, "id", id);
    present(r, "token", token);
    present(r, "username", username);
    present(r, "mediaProgress", mediaProgress);
}

void read(Reader &r, Value v, AuthorizationResponse &out)
{
    bool user = false;
    r.object(v, [&](Key key, Value f) {
        return required(r, key, f, "user", out.user, user);
    });
    present(r, "user", user);
}

void read(Reader &r, Value v, PingResponse &out)
{
    bool success = false;
    r.object(v, [&](Key key, Value f) {
        return required(r, key, f, "success", out.success, success);
    });
    present(r, "success", success);
}

void read(Reader &r, Value v, ResultResponse &out) { readResults(r, v, out.results); }

void read(Reader &r, Value v, AudiobookshelfHomeRow &out)
{
    bool id = false, label = false, type = false, entities = false;
    r.object(v, [&](Key key, Value f) {
        return required(r, key, f, "id", out.id, id) || required(r, key, f, "label", out.label, label)
            || required(r, key, f, "type", out.type, type)
            || required(r, key, f, "entities", out.entities, entities);
    });
    present(r, "id", id);
    present(r, "label", label);
    present(r, "type", type);
    present(r, "entities", entities);
}

} // namespace ServerRecords::Strict

namespace ServerRecords {

namespace {

template <typename T>
T decodeWhole(QByteArray json)
{
    return Strict::decodeDocument<T>(std::move(json), [](Strict::Reader &reader, Strict::Value root) {
        if (reader.isNull(root))
            reader.fail(DecodingError::Kind::nullValue);
        T record;
        read(reader, root, record);
        return record;
    });
}

} // namespace

template <> AudiobookshelfItem decodeRecord<AudiobookshelfItem>(QByteArray json) { return decodeWhole<AudiobookshelfItem>(std::move(json)); }
template <> MediaProgress decodeRecord<MediaProgress>(QByteArray json) { return decodeWhole<MediaProgress>(std::move(json)); }
template <> LibrariesResponse decodeRecord<LibrariesResponse>(QByteArray json) { return decodeWhole<LibrariesResponse>(std::move(json)); }
template <> EpisodesResponse decodeRecord<EpisodesResponse>(QByteArray json) { return decodeWhole<EpisodesResponse>(std::move(json)); }
template <> SearchResponse decodeRecord<SearchResponse>(QByteArray json) { return decodeWhole<SearchResponse>(std::move(json)); }
template <> AuthorsResponse decodeRecord<AuthorsResponse>(QByteArray json) { return decodeWhole<AuthorsResponse>(std::move(json)); }
template <> AuthorizationResponse decodeRecord<AuthorizationResponse>(QByteArray json) { return decodeWhole<AuthorizationResponse>(std::move(json)); }
template <> PingResponse decodeRecord<PingResponse>(QByteArray json) { return decodeWhole<PingResponse>(std::move(json)); }
template <> ResultResponse decodeRecord<ResultResponse>(QByteArray json) { return decodeWhole<ResultResponse>(std::move(json)); }
template <> HomeRowsResponse decodeRecord<HomeRowsResponse>(QByteArray json) { return decodeWhole<HomeRowsResponse>(std::move(json)); }

} // namespace ServerRecords
