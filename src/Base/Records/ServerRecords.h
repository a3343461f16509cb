#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

// The server's JSON answers as the client reads them off the wire. Every record is a plain value,
// filled once by the decoders of Base/Records/Decoding.h and read-only afterwards; a field holds
// exactly what the answer held (no value for an optional field that was absent or null).
// Field names are the JSON keys, letter for letter. A field of the item records that no
// operation reads is a Checked one: decoded by its type like any other, but nothing of it is kept
// (listings hold tens of thousands of items).
//
// Timestamps are milliseconds since 1970 (floating in the item records, integral in MediaProgress),
// durations, offsets and positions are seconds, sizes are bytes.

namespace ServerRecords {

// An optional record kept on the heap, for large records that many answers leave out (an item's
// media, a home-row entity's recent episode): the parent stays small. Reads like std::optional
// and copies deeply, like a value.
template <typename T>
class OptionalRecord {
public:
    OptionalRecord() = default;
    OptionalRecord(std::nullopt_t) {}
    OptionalRecord(T value) : m_value(std::make_unique<T>(std::move(value))) {}
    OptionalRecord(const OptionalRecord &other)
        : m_value(other.m_value ? std::make_unique<T>(*other.m_value) : nullptr) {}
    OptionalRecord(OptionalRecord &&) noexcept = default;
    OptionalRecord &operator=(const OptionalRecord &other)
    {
        if (this != &other)
            m_value = other.m_value ? std::make_unique<T>(*other.m_value) : nullptr;
        return *this;
    }
    OptionalRecord &operator=(OptionalRecord &&) noexcept = default;

    [[nodiscard]] bool has_value() const { return bool(m_value); }
    explicit operator bool() const { return bool(m_value); }
    const T &operator*() const { return *m_value; }
    T &operator*() { return *m_value; }
    const T *operator->() const { return m_value.get(); }
    T *operator->() { return m_value.get(); }
    const T &value() const
    {
        if (!m_value)
            throw std::bad_optional_access();
        return *m_value;
    }
    T &emplace()
    {
        m_value = std::make_unique<T>();
        return *m_value;
    }
    void reset() { m_value.reset(); }

private:
    std::unique_ptr<T> m_value;
};

// A field that is decoded (its JSON type must match, as for any field) but whose value no
// operation reads: it keeps nothing.
template <typename T>
struct Checked {};
template <typename T>
struct IsChecked : std::false_type {};
template <typename T>
struct IsChecked<Checked<T>> : std::true_type {};

// A field that may be absent: std::optional or OptionalRecord (both read and fill alike).
template <typename T>
struct IsOptionalField : std::false_type {};
template <typename T>
struct IsOptionalField<std::optional<T>> : std::true_type {};
template <typename T>
struct IsOptionalField<OptionalRecord<T>> : std::true_type {};
template <typename T>
concept OptionalField = IsOptionalField<T>::value;

// The records nested in an item. They are declared at namespace level (clang cannot use the
// member initializers of a nested class inside its enclosing class) and are reached by their
// nested names as well, e.g. AudiobookshelfItem::AudiobookshelfAudioTrack.

struct AudiobookshelfItemSeries {
    std::optional<QString> id;
    std::optional<QString> name;
    Checked<QString> sequence;
};

struct AudiobookshelfItemMetadata {
    std::optional<QString> title;
    Checked<QString> titleIgnorePrefix;
    Checked<QString> subtitle;
    std::optional<QString> description;
    std::optional<QString> authorName;
    std::optional<QString> author;
    std::optional<QString> narratorName;
    Checked<QString> publisher;
    std::optional<QString> seriesName;
    // Tolerant: a value that is not a series reference reads as none. The server sends one
    // object in some answers and an array of them in others (item detail, search); of an
    // array the first element is taken.
    std::optional<AudiobookshelfItemSeries> series;
    QStringList genres; // required
    std::optional<QString> publishedYear;
    std::optional<QString> releaseDate;
    Checked<QString> isbn;
    Checked<QString> language;
    std::optional<bool> explicit_; // JSON key "explicit"
    std::optional<bool> abridged;
    std::optional<QString> type;
};

struct AudioTrackMetadata {
    std::optional<QString> ext;
};

struct AudiobookshelfAudioTrack {
    using AudioTrackMetadata = ServerRecords::AudioTrackMetadata;

    std::optional<qint64> index;
    double startOffset = 0; // required
    double duration = 0;    // required
    QString contentUrl;     // required
    QString mimeType;       // required
    // Absent for a track the server transcodes (an HLS stream), so optional.
    std::optional<QString> codec;
    std::optional<AudioTrackMetadata> metadata;
};

struct AudiobookshelfChapter {
    qint64 id = 0;    // required
    double start = 0; // required
    double end = 0;   // required
    QString title;    // required
};

struct AudiobookshelfItemPodcast {
    Checked<QString> id;   // required
    QString libraryItemId; // required
    std::optional<QString> author;
    std::optional<QString> coverPath;
    AudiobookshelfItemMetadata metadata; // required
};

struct PodcastMetadata {
    Checked<double> size;
};

struct PodcastAudioFile {
    std::optional<double> duration;
    Checked<QString> codec;
    Checked<QString> channelLayout;
    Checked<PodcastMetadata> metadata;
};

struct AudiobookshelfPodcastEpisode {
    using AudiobookshelfItemPodcast = ServerRecords::AudiobookshelfItemPodcast;
    using PodcastAudioFile = ServerRecords::PodcastAudioFile;
    using PodcastMetadata = ServerRecords::PodcastMetadata;

    std::optional<QString> id;
    Checked<QString> podcastId;
    std::optional<QString> libraryItemId;
    std::optional<qint64> index;
    Checked<QString> season;
    Checked<QString> episode;
    std::optional<QString> title;
    std::optional<QString> description;
    Checked<QString> pubDate;
    std::optional<double> publishedAt;
    Checked<double> addedAt;
    Checked<double> updatedAt;
    std::optional<qint64> size;
    Checked<double> duration; // the episode's duration is its audio file's
    std::optional<PodcastAudioFile> audioFile;
    OptionalRecord<AudiobookshelfAudioTrack> audioTrack;
    OptionalRecord<AudiobookshelfItemPodcast> podcast;
    std::optional<QList<AudiobookshelfChapter>> chapters;
};

struct AudiobookshelfItemMedia {
    Checked<QStringList> tags;
    std::optional<QString> coverPath;
    Checked<qint64> numTracks;
    Checked<qint64> numAudioFiles;
    Checked<qint64> numChapters;
    Checked<qint64> numMissingParts;
    Checked<qint64> numInvalidAudioFiles;
    // The episode count of a podcast in item lists and home rows, which carry no `episodes`.
    std::optional<qint64> numEpisodes;
    std::optional<double> duration;
    std::optional<QList<AudiobookshelfAudioTrack>> tracks;
    std::optional<QList<AudiobookshelfPodcastEpisode>> episodes;
    std::optional<QList<AudiobookshelfChapter>> chapters;
    AudiobookshelfItemMetadata metadata; // required
};

struct AudiobookshelfItem {
    using AudiobookshelfItemSeries = ServerRecords::AudiobookshelfItemSeries;
    using AudiobookshelfItemMetadata = ServerRecords::AudiobookshelfItemMetadata;
    using AudiobookshelfAudioTrack = ServerRecords::AudiobookshelfAudioTrack;
    using AudiobookshelfChapter = ServerRecords::AudiobookshelfChapter;
    using AudiobookshelfPodcastEpisode = ServerRecords::AudiobookshelfPodcastEpisode;
    using AudiobookshelfItemMedia = ServerRecords::AudiobookshelfItemMedia;

    QString id; // required
    std::optional<QString> libraryId;
    Checked<QString> path;
    std::optional<QString> mediaType;
    Checked<QString> type;
    std::optional<double> addedAt;
    Checked<double> updatedAt;
    std::optional<qint64> size;
    std::optional<QList<AudiobookshelfItem>> books;
    std::optional<QList<AudiobookshelfItem>> series;
    std::optional<QList<AudiobookshelfItem>> libraryItems;
    // The books of a series inside an author answer, which the server sends as "items".
    std::optional<QList<AudiobookshelfItem>> items;
    Checked<qint64> numEpisodes;
    OptionalRecord<AudiobookshelfPodcastEpisode> recentEpisode;
    Checked<bool> isLocal;
    std::optional<QString> name;
    std::optional<QString> description;
    Checked<qint64> numBooks;
    std::optional<QString> imagePath;
    OptionalRecord<AudiobookshelfItemMedia> media;
    std::optional<double> startTime;
    std::optional<QList<AudiobookshelfAudioTrack>> audioTracks;
    std::optional<QList<AudiobookshelfChapter>> chapters;
};

struct MediaProgress {
    QString id;
    QString libraryItemId;
    std::optional<QString> episodeId;
    double duration = 0;
    double progress = 0;
    double currentTime = 0;
    bool hideFromContinueListening = false;
    qint64 lastUpdate = 0;
    qint64 startedAt = 0;
};

struct LibrariesResponse {
    struct Library {
        QString id;
        QString name;
        QString mediaType;
        qint64 displayOrder = 0;
    };

    QList<Library> libraries;
};

struct EpisodesResponse {
    QList<AudiobookshelfPodcastEpisode> episodes;
};

struct SearchResponse {
    struct SearchLibraryItem {
        // The server of version 2.36 sends hits as {libraryItem} alone, so both are optional.
        Checked<QString> matchKey;
        Checked<QString> matchText;
        AudiobookshelfItem libraryItem; // required
    };

    struct SearchSeries {
        AudiobookshelfItem series;       // required
        QList<AudiobookshelfItem> books; // required
    };

    std::optional<QList<SearchLibraryItem>> book;
    std::optional<QList<SearchLibraryItem>> podcast;
    std::optional<QList<SearchSeries>> series;
    std::optional<QList<AudiobookshelfItem>> authors;
};

struct AuthorsResponse {
    QList<AudiobookshelfItem> authors;
};

struct AuthorizationResponse {
    struct User {
        QString id;
        QString token;
        QString username;
        QList<MediaProgress> mediaProgress;
    };

    User user;
};

struct PingResponse {
    bool success = false;
};

struct ResultResponse {
    QList<AudiobookshelfItem> results;
};

struct AudiobookshelfHomeRow {
    QString id;
    QString label;
    QString type;
    QList<AudiobookshelfItem> entities;
};

// The personalized home answer: a bare JSON array of rows.
using HomeRowsResponse = QList<AudiobookshelfHomeRow>;

} // namespace ServerRecords
