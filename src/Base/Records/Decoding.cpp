/*
 * Turns JSON answers of the server into record structs, or throws a DecodingError that names what
 * was wrong and where. Bytes are gathered in PaddedBytes, which keeps the spare room simdjson
 * needs behind the text. decodeRecord passes them through decodeWhole to the strict reader, which
 * calls the `read` overload for the record's type; fields that are records themselves lead on to
 * further overloads. Optional fields may be absent, while required ones set a flag that is checked
 * once the object has been read to its end.
 */
#include "Base/Records/Decoding.h"
#include "Base/Records/RecordReaders.h"

#include <QIODevice>

#include <algorithm>

#include <utility>

namespace ServerRecords {

namespace {

// The switch has no default, so a compiler can warn when a new kind lacks its text. The return
// below it serves only values outside the enumeration.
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

// message() reads m_kind and m_path, so the class must declare both before m_what: members are
// initialised in declaration order, not in the order written here.
DecodingError::DecodingError(Kind kind, QString path)
    : m_kind(kind), m_path(std::move(path)), m_what(message().toUtf8())
{
}

QString DecodingError::message() const
{
    // For example "media.metadata.genres: required key missing"; without a path, only the text of
    // the kind.
    return m_path.isEmpty() ? kindText(m_kind) : m_path + QStringLiteral(": ") + kindText(m_kind);
}

// The text was encoded in the constructor, so nothing is allocated here, and the pointer holds as
// long as the error object does.
const char *DecodingError::what() const noexcept { return m_what.constData(); }

// Gives a new error with the same kind, its path one level further out. An index joins without a
// dot, a name with one: "media.duration" prefixed with "[2]" becomes "[2].media.duration", and
// prefixed again with "books" it becomes "books[2].media.duration". An empty path becomes the
// prefix alone.
DecodingError DecodingError::prefixed(const QString &prefix) const
{
    if (m_path.isEmpty() || m_path.startsWith(QLatin1Char('[')))
        return DecodingError(m_kind, prefix + m_path);
    return DecodingError(m_kind, prefix + QLatin1Char('.') + m_path);
}

// Takes an announced length as a hint and reserves memory once instead of growing step by step.
// The hint is capped at trustedLength, so a huge announcement does not claim that much memory up
// front; a longer text still fits, as readFrom grows the buffer. Zero or a negative size reserves
// nothing. The content and size of the buffer do not change.
void PaddedBytes::expect(qint64 size)
{
    constexpr qsizetype padding = qsizetype(simdjson::SIMDJSON_PADDING);
    if (size > 0)
        m_bytes.reserve(qsizetype(std::min(size, trustedLength)) + padding);
}

// Appends what the device has ready now and does not wait for more, so it can be called again
// whenever further data arrives.
void PaddedBytes::readFrom(QIODevice &device)
{
    constexpr qsizetype padding = qsizetype(simdjson::SIMDJSON_PADDING);
    qint64 available = device.bytesAvailable();
    while (available > 0) {
        const qsizetype start = m_bytes.size();
        // Padding is counted in from the start, so that take() seldom has to move the whole text
        // just to gain it.
        const qsizetype needed = start + qsizetype(available) + padding;
        // Grows by at least half, which keeps the copying low when data comes in many small
        // pieces. With a capacity of 1000, a need of 1100 reserves 1500 and a need of 4000
        // reserves 4000.
        if (m_bytes.capacity() < needed)
            m_bytes.reserve(std::max(needed, m_bytes.capacity() + m_bytes.capacity() / 2));
        // The device writes straight into the buffer, so the room must be part of its size before
        // the read.
        m_bytes.resize(start + qsizetype(available));
        const qint64 read = device.read(m_bytes.data() + start, available);
        // Cuts off what was not filled: starting at 100 with 50 announced and 30 read, the size
        // ends at 130. An error (-1) counts as 0 bytes, which restores the old size.
        m_bytes.resize(start + qsizetype(std::max<qint64>(read, 0)));
        // Without this, a device that reports bytes but delivers none would keep the loop running
        // forever.
        if (read <= 0)
            break;
        available = device.bytesAvailable();
    }
}

// Hands the bytes over and leaves this object empty, ready to collect another text.
QByteArray PaddedBytes::take()
{
    constexpr qsizetype padding = qsizetype(simdjson::SIMDJSON_PADDING);
    // simdjson may read up to SIMDJSON_PADDING bytes past the end of the text, so that much
    // capacity must exist behind it. The padding is spare capacity only and is not counted in the
    // size.
    if (m_bytes.capacity() - m_bytes.size() < padding)
        m_bytes.reserve(m_bytes.size() + padding);
    return std::exchange(m_bytes, QByteArray());
}

// For a device whose data is already there: it takes what is available at the moment of the call,
// which may be nothing.
QByteArray readPadded(QIODevice &device)
{
    PaddedBytes bytes;
    bytes.readFrom(device);
    return bytes.take();
}

} // namespace ServerRecords

// ---------------------------------------------------------------------------------------------
// Record decoders. Each iterates its object once and dispatches by key; the strict reader checks
// every type.

namespace ServerRecords::Strict {

// One case of a record's switch over its keys per field: the key's code selects the field, whose
// name is then compared in full (a key the record does not read may share a code).
#define FIELD(name, ...) case keyCode(name): return optional(r, key, f, name, __VA_ARGS__)
// The last argument is the caller's flag for this field, to be passed to present() after the
// object. Both macros return from the lambda, so cases never fall through, and both expect the
// names r, key and f in scope. Two fields of one record whose names share a code would give two
// equal case labels and not compile.
#define REQUIRED_FIELD(name, ...) case keyCode(name): return required(r, key, f, name, __VA_ARGS__)

namespace {

using Item = AudiobookshelfItem;
using Track = AudiobookshelfAudioTrack;
using Episode = AudiobookshelfPodcastEpisode;

} // namespace

void read(Reader &r, Value v, Item &out);

// The pattern of the readers below: the lambda is called per key, a case fills its field, and
// `false` says that the record does not read this key. Nothing is required here, so an object
// without these keys leaves the record as it was constructed.
void read(Reader &r, Value v, AudiobookshelfItemSeries &out)
{
    r.object(v, [&](Key key, Value f) {
        switch (key.code) {
        FIELD("id", out.id);
        FIELD("name", out.name);
        FIELD("sequence", out.sequence);
        }
        return false;
    });
}

namespace {

// The metadata's series reference is read tolerantly: whatever does not decode as one series
// object (or, as the server sends in item details and search hits, as the first element of an
// array of them) reads as none.
std::optional<AudiobookshelfItemSeries> tolerantSeries(Reader &r, Value v)
{
    // Remembered because an exception from a nested read leaves the path at the place of the
    // failure.
    const size_t depth = r.pathDepth();
    try {
        std::optional<AudiobookshelfItemSeries> series;
        if (v.is_object()) {
            read(r, v, series.emplace());
        } else if (v.is_array()) {
            // The unchecked access is allowed because is_array() has just been true.
            const dom::array array = v.get_array().value_unsafe();
            // Only the first element counts: [{"id":"a"},{"id":"b"}] gives the series "a". An
            // empty array, or one that starts with something other than an object, gives none.
            if (array.size() > 0 && (*array.begin()).is_object())
                read(r, *array.begin(), series.emplace());
        }
        return series;
    } catch (const DecodingError &) {
        // Puts the path back to where it stood, so that a later error in the same document names
        // its own place and not one inside the series. A partly filled series is dropped with the
        // exception.
        r.truncatePath(depth);
        return std::nullopt;
    }
}

} // namespace

// `series` is the one tolerant field; a failure in another field is not caught here and ends the
// decoding of the surrounding record too.
void read(Reader &r, Value v, AudiobookshelfItemMetadata &out)
{
    bool genres = false;
    r.object(v, [&](Key key, Value f) {
        switch (key.code) {
        // Written out instead of using FIELD because tolerantSeries gives the value itself and
        // swallows decoding errors. The full name must still be compared, since another key may
        // have the same code.
        case keyCode("series"):
            if (!key.is("series"))
                return false;
            out.series = tolerantSeries(r, f);
            return true;
        FIELD("title", out.title);
        FIELD("titleIgnorePrefix", out.titleIgnorePrefix);
        FIELD("subtitle", out.subtitle);
        FIELD("description", out.description);
        FIELD("authorName", out.authorName);
        FIELD("author", out.author);
        FIELD("narratorName", out.narratorName);
        FIELD("publisher", out.publisher);
        FIELD("seriesName", out.seriesName);
        REQUIRED_FIELD("genres", out.genres, genres);
        FIELD("publishedYear", out.publishedYear);
        FIELD("releaseDate", out.releaseDate);
        FIELD("isbn", out.isbn);
        FIELD("language", out.language);
        // The member has an underscore because `explicit` is a C++ keyword; the JSON key is the
        // plain word.
        FIELD("explicit", out.explicit_);
        FIELD("abridged", out.abridged);
        FIELD("type", out.type);
        }
        return false;
    });
    // Keys may come in any order, so a missing one is known only after the whole object has been
    // read.
    present(r, "genres", genres);
}

void read(Reader &r, Value v, Track::AudioTrackMetadata &out)
{
    r.object(v, [&](Key key, Value f) {
        switch (key.code) {
        FIELD("ext", out.ext);
        }
        return false;
    });
}

// Position, length, address and MIME type must be there; index, codec and metadata may be absent.
void read(Reader &r, Value v, Track &out)
{
    bool startOffset = false, duration = false, contentUrl = false, mimeType = false;
    r.object(v, [&](Key key, Value f) {
        switch (key.code) {
        FIELD("index", out.index);
        REQUIRED_FIELD("startOffset", out.startOffset, startOffset);
        REQUIRED_FIELD("duration", out.duration, duration);
        REQUIRED_FIELD("contentUrl", out.contentUrl, contentUrl);
        REQUIRED_FIELD("mimeType", out.mimeType, mimeType);
        FIELD("codec", out.codec);
        FIELD("metadata", out.metadata);
        }
        return false;
    });
    // The checks run in this order, so when several keys are missing the error names the first of
    // them.
    present(r, "startOffset", startOffset);
    present(r, "duration", duration);
    present(r, "contentUrl", contentUrl);
    present(r, "mimeType", mimeType);
}

// A chapter has no optional part: a missing title fails it just as a missing start does.
void read(Reader &r, Value v, AudiobookshelfChapter &out)
{
    bool id = false, start = false, end = false, title = false;
    r.object(v, [&](Key key, Value f) {
        switch (key.code) {
        REQUIRED_FIELD("id", out.id, id);
        REQUIRED_FIELD("start", out.start, start);
        REQUIRED_FIELD("end", out.end, end);
        REQUIRED_FIELD("title", out.title, title);
        }
        return false;
    });
    present(r, "id", id);
    present(r, "start", start);
    present(r, "end", end);
    present(r, "title", title);
}

// The podcast as it comes inside an episode, with a smaller set of keys than a full item. Its
// metadata is required, unlike author and coverPath.
void read(Reader &r, Value v, Episode::AudiobookshelfItemPodcast &out)
{
    bool id = false, libraryItemId = false, metadata = false;
    r.object(v, [&](Key key, Value f) {
        switch (key.code) {
        REQUIRED_FIELD("id", out.id, id);
        REQUIRED_FIELD("libraryItemId", out.libraryItemId, libraryItemId);
        FIELD("author", out.author);
        FIELD("coverPath", out.coverPath);
        REQUIRED_FIELD("metadata", out.metadata, metadata);
        }
        return false;
    });
    present(r, "id", id);
    present(r, "libraryItemId", libraryItemId);
    present(r, "metadata", metadata);
}

void read(Reader &r, Value v, Episode::PodcastMetadata &out)
{
    r.object(v, [&](Key key, Value f) {
        switch (key.code) {
        FIELD("size", out.size);
        }
        return false;
    });
}

void read(Reader &r, Value v, Episode::PodcastAudioFile &out)
{
    r.object(v, [&](Key key, Value f) {
        switch (key.code) {
        FIELD("duration", out.duration);
        FIELD("codec", out.codec);
        FIELD("channelLayout", out.channelLayout);
        FIELD("metadata", out.metadata);
        }
        return false;
    });
}

// No key is required, not even id. What an episode needs to become a model object is decided
// later, by the conversion, which reports an absent field as notConvertible.
void read(Reader &r, Value v, Episode &out)
{
    r.object(v, [&](Key key, Value f) {
        switch (key.code) {
        FIELD("id", out.id);
        FIELD("podcastId", out.podcastId);
        FIELD("libraryItemId", out.libraryItemId);
        FIELD("index", out.index);
        FIELD("season", out.season);
        FIELD("episode", out.episode);
        FIELD("title", out.title);
        FIELD("description", out.description);
        FIELD("pubDate", out.pubDate);
        FIELD("publishedAt", out.publishedAt);
        FIELD("addedAt", out.addedAt);
        FIELD("updatedAt", out.updatedAt);
        FIELD("size", out.size);
        FIELD("duration", out.duration);
        FIELD("audioFile", out.audioFile);
        FIELD("audioTrack", out.audioTrack);
        FIELD("podcast", out.podcast);
        FIELD("chapters", out.chapters);
        }
        return false;
    });
}

// One record serves books and podcasts alike, so tracks, episodes and the various counts are
// optional, and only metadata must be present.
void read(Reader &r, Value v, AudiobookshelfItemMedia &out)
{
    bool metadata = false;
    r.object(v, [&](Key key, Value f) {
        switch (key.code) {
        REQUIRED_FIELD("metadata", out.metadata, metadata);
        FIELD("coverPath", out.coverPath);
        FIELD("duration", out.duration);
        FIELD("tags", out.tags);
        FIELD("numTracks", out.numTracks);
        FIELD("numAudioFiles", out.numAudioFiles);
        FIELD("numChapters", out.numChapters);
        FIELD("numMissingParts", out.numMissingParts);
        FIELD("numInvalidAudioFiles", out.numInvalidAudioFiles);
        FIELD("numEpisodes", out.numEpisodes);
        FIELD("tracks", out.tracks);
        FIELD("episodes", out.episodes);
        FIELD("chapters", out.chapters);
        }
        return false;
    });
    present(r, "metadata", metadata);
}

// Books, podcasts, authors and series all come as this record, and which keys are filled depends
// on the kind. Therefore id alone is required here, and the conversions check the rest for the
// object they build. An item can hold further items, for example in `books`, so reading is
// recursive.
void read(Reader &r, Value v, Item &out)
{
    bool id = false;
    r.object(v, [&](Key key, Value f) {
        switch (key.code) {
        REQUIRED_FIELD("id", out.id, id);
        FIELD("libraryId", out.libraryId);
        FIELD("path", out.path);
        FIELD("mediaType", out.mediaType);
        FIELD("type", out.type);
        FIELD("addedAt", out.addedAt);
        FIELD("updatedAt", out.updatedAt);
        FIELD("size", out.size);
        FIELD("media", out.media);
        FIELD("books", out.books);
        FIELD("series", out.series);
        FIELD("libraryItems", out.libraryItems);
        FIELD("items", out.items);
        FIELD("numEpisodes", out.numEpisodes);
        FIELD("recentEpisode", out.recentEpisode);
        FIELD("isLocal", out.isLocal);
        FIELD("name", out.name);
        FIELD("description", out.description);
        FIELD("numBooks", out.numBooks);
        FIELD("imagePath", out.imagePath);
        FIELD("startTime", out.startTime);
        FIELD("audioTracks", out.audioTracks);
        FIELD("chapters", out.chapters);
        }
        return false;
    });
    present(r, "id", id);
}

// Everything is required except episodeId, so a record without it still decodes.
void read(Reader &r, Value v, MediaProgress &out)
{
    bool id = false, libraryItemId = false, duration = false, progress = false, currentTime = false,
         hide = false, lastUpdate = false, startedAt = false;
    r.object(v, [&](Key key, Value f) {
        switch (key.code) {
        REQUIRED_FIELD("id", out.id, id);
        REQUIRED_FIELD("libraryItemId", out.libraryItemId, libraryItemId);
        FIELD("episodeId", out.episodeId);
        REQUIRED_FIELD("duration", out.duration, duration);
        REQUIRED_FIELD("progress", out.progress, progress);
        REQUIRED_FIELD("currentTime", out.currentTime, currentTime);
        REQUIRED_FIELD("hideFromContinueListening", out.hideFromContinueListening, hide);
        REQUIRED_FIELD("lastUpdate", out.lastUpdate, lastUpdate);
        REQUIRED_FIELD("startedAt", out.startedAt, startedAt);
        }
        return false;
    });
    present(r, "id", id);
    present(r, "libraryItemId", libraryItemId);
    present(r, "duration", duration);
    present(r, "progress", progress);
    present(r, "currentTime", currentTime);
    // The name given is the JSON key, which ends up in the error's path; the local flag is merely
    // called `hide`.
    present(r, "hideFromContinueListening", hide);
    present(r, "lastUpdate", lastUpdate);
    present(r, "startedAt", startedAt);
}

// All four keys are required. displayOrder is among them because the model's libraries are ordered
// by it alone.
void read(Reader &r, Value v, LibrariesResponse::Library &out)
{
    bool id = false, name = false, mediaType = false, displayOrder = false;
    r.object(v, [&](Key key, Value f) {
        switch (key.code) {
        REQUIRED_FIELD("id", out.id, id);
        REQUIRED_FIELD("name", out.name, name);
        REQUIRED_FIELD("mediaType", out.mediaType, mediaType);
        REQUIRED_FIELD("displayOrder", out.displayOrder, displayOrder);
        }
        return false;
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
        switch (key.code) {
        REQUIRED_FIELD("libraries", out.libraries, libraries);
        }
        return false;
    });
    present(r, "libraries", libraries);
}

// Only the target list is handed on; the handling of the keys is in readEpisodes.
void read(Reader &r, Value v, EpisodesResponse &out) { readEpisodes(r, v, out.episodes); }

// matchKey and matchText may be absent, but a hit without its item fails.
void read(Reader &r, Value v, SearchResponse::SearchLibraryItem &out)
{
    bool libraryItem = false;
    r.object(v, [&](Key key, Value f) {
        switch (key.code) {
        FIELD("matchKey", out.matchKey);
        FIELD("matchText", out.matchText);
        REQUIRED_FIELD("libraryItem", out.libraryItem, libraryItem);
        }
        return false;
    });
    present(r, "libraryItem", libraryItem);
}

// The books stand beside the series and not inside it, and the conversion takes the series' covers
// from them, so both keys are required.
void read(Reader &r, Value v, SearchResponse::SearchSeries &out)
{
    bool series = false, books = false;
    r.object(v, [&](Key key, Value f) {
        switch (key.code) {
        REQUIRED_FIELD("series", out.series, series);
        REQUIRED_FIELD("books", out.books, books);
        }
        return false;
    });
    present(r, "series", series);
    present(r, "books", books);
}

// readSearch fills the four result lists directly, so this overload has no flags of its own.
void read(Reader &r, Value v, SearchResponse &out) { readSearch(r, v, out.book, out.podcast, out.series, out.authors); }

void read(Reader &r, Value v, AuthorsResponse &out) { readAuthors(r, v, out.authors); }

// mediaProgress must be present even for a user who has not listened to anything; a missing key is
// an error and is not taken as an empty list.
void read(Reader &r, Value v, AuthorizationResponse::User &out)
{
    bool id = false, token = false, username = false, mediaProgress = false;
    r.object(v, [&](Key key, Value f) {
        switch (key.code) {
        REQUIRED_FIELD("id", out.id, id);
        REQUIRED_FIELD("token", out.token, token);
        REQUIRED_FIELD("username", out.username, username);
        REQUIRED_FIELD("mediaProgress", out.mediaProgress, mediaProgress);
        }
        return false;
    });
    present(r, "id", id);
    present(r, "token", token);
    present(r, "username", username);
    present(r, "mediaProgress", mediaProgress);
}

// The answer is read for its user alone; other keys beside it are not taken into the record.
void read(Reader &r, Value v, AuthorizationResponse &out)
{
    bool user = false;
    r.object(v, [&](Key key, Value f) {
        switch (key.code) {
        REQUIRED_FIELD("user", out.user, user);
        }
        return false;
    });
    present(r, "user", user);
}

// Only the presence and type of `success` matter here. An answer of false decodes like one of
// true, and judging it is left to the caller.
void read(Reader &r, Value v, PingResponse &out)
{
    bool success = false;
    r.object(v, [&](Key key, Value f) {
        switch (key.code) {
        REQUIRED_FIELD("success", out.success, success);
        }
        return false;
    });
    present(r, "success", success);
}

void read(Reader &r, Value v, ResultResponse &out) { readResults(r, v, out.results); }

// A row without entities still needs the key, since a missing `entities` fails the row.
void read(Reader &r, Value v, AudiobookshelfHomeRow &out)
{
    bool id = false, label = false, type = false, entities = false;
    r.object(v, [&](Key key, Value f) {
        switch (key.code) {
        REQUIRED_FIELD("id", out.id, id);
        REQUIRED_FIELD("label", out.label, label);
        REQUIRED_FIELD("type", out.type, type);
        REQUIRED_FIELD("entities", out.entities, entities);
        }
        return false;
    });
    present(r, "id", id);
    present(r, "label", label);
    present(r, "type", type);
    present(r, "entities", entities);
}

#undef FIELD
#undef REQUIRED_FIELD

} // namespace ServerRecords::Strict

namespace ServerRecords {

namespace {

// The common body of the decodeRecord specialisations below. T must be default-constructible, and
// its `read` overload fills it in place; errors leave as exceptions, so a partly filled record is
// never returned.
template <typename T>
T decodeWhole(QByteArray json)
{
    return Strict::decodeDocument<T>(std::move(json), [](Strict::Reader &reader, Strict::Value root) {
        // Checked before reading, so that a document consisting of `null` is reported as a null
        // value and not as a wrong type.
        if (reader.isNull(root))
            reader.fail(DecodingError::Kind::nullValue);
        T record;
        // Called without a namespace: the overloads in Strict are found through the type of the
        // `reader` argument, and the type of `record` chooses among them.
        read(reader, root, record);
        return record;
    });
}

} // namespace

// These specialisations bind the public template to decodeWhole, which itself stays private to
// this source. A further type to be decoded as a whole document needs a `read` overload in Strict
// and a line here.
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
