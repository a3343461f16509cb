#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The server's JSON answers as the client reads them off the wire. Every record is a plain value,
// filled once by the decoders of Base/Records/Decoding.h and read-only afterwards; a field holds
// exactly what the answer held (std::nullopt for an optional field that was absent or null).
// Field names are the JSON keys, letter for letter.
//
// Timestamps are milliseconds since 1970 (floating in the item records, integral in MediaProgress),
// durations, offsets and positions are seconds, sizes are bytes.

namespace ServerRecords {

struct AudiobookshelfItem {
    struct AudiobookshelfItemSeries {
        std::optional<QString> id;
        std::optional<QString> name;
        std::optional<QString> sequence;
    };

    struct AudiobookshelfItemMetadata {
        std::optional<QString> title;
        std::optional<QString> titleIgnorePrefix;
        std::optional<QString> subtitle;
        std::optional<QString> description;
        std::optional<QString> authorName;
        std::optional<QString> author;
        std::optional<QString> narratorName;
        std::optional<QString> publisher;
        std::optional<QString> seriesName;
        // Tolerant: a value that is not a series reference reads as none. The server sends one
        // object in some answers and an array of them in others (item detail, search); of an
        // array the first element is taken.
        std::optional<AudiobookshelfItemSeries> series;
        QStringList genres; // required
        std::optional<QString> publishedYear;
        std::optional<QString> releaseDate;
        std::optional<QString> isbn;
        std::optional<QString> language;
        std::optional<bool> explicit_; // JSON key "explicit"
        std::optional<bool> abridged;
        std::optional<QString> type;
    };

    struct AudiobookshelfAudioTrack {
        struct AudioTrackMetadata {
            std::optional<QString> ext;
        };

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

    struct AudiobookshelfPodcastEpisode {
        struct AudiobookshelfItemPodcast {
            QString id;            // required
            QString libraryItemId; // required
            std::optional<QString> author;
            std::optional<QString> coverPath;
            AudiobookshelfItemMetadata metadata; // required
        };

        struct PodcastMetadata {
            std::optional<double> size;
        };

        struct PodcastAudioFile {
            std::optional<double> duration;
            std::optional<QString> codec;
            std::optional<QString> channelLayout;
            std::optional<PodcastMetadata> metadata;
        };

        std::optional<QString> id;
        std::optional<QString> podcastId;
        std::optional<QString> libraryItemId;
        std::optional<qint64> index;
        std::optional<QString> season;
        std::optional<QString> episode;
        std::optional<QString> title;
        std::optional<QString> description;
        std::optional<QString> pubDate;
        std::optional<double> publishedAt;
        std::optional<double> addedAt;
        std::optional<double> updatedAt;
        std::optional<qint64> size;
        std::optional<double> duration;
        std::optional<PodcastAudioFile> audioFile;
        std::optional<AudiobookshelfAudioTrack> audioTrack;
        std::optional<AudiobookshelfItemPodcast> podcast;
        std::optional<QList<AudiobookshelfChapter>> chapters;
    };

    struct AudiobookshelfItemMedia {
        std::optional<QStringList> tags;
        std::optional<QString> coverPath;
        std::optional<qint64> numTracks;
        std::optional<qint64> numAudioFiles;
        std::optional<qint64> numChapters;
        std::optional<qint64> numMissingParts;
        std::optional<qint64> numInvalidAudioFiles;
        // The episode count of a podcast in item lists and home rows, which carry no `episodes`.
        std::optional<qint64> numEpisodes;
        std::optional<double> duration;
        std::optional<QList<AudiobookshelfAudioTrack>> tracks;
        std::optional<QList<AudiobookshelfPodcastEpisode>> episodes;
        std::optional<QList<AudiobookshelfChapter>> chapters;
        AudiobookshelfItemMetadata metadata; // required
    };

    QString id; // required
    std::optional<QString> libraryId;
    std::optional<QString> path;
    std::optional<QString> mediaType;
    std::optional<QString> type;
    std::optional<double> addedAt;
    std::optional<double> updatedAt;
    std::optional<qint64> size;
    std::optional<QList<AudiobookshelfItem>> books;
    std::optional<QList<AudiobookshelfItem>> series;
    std::optional<QList<AudiobookshelfItem>> libraryItems;
    // The books of a series inside an author answer, which the server sends as "items".
    std::optional<QList<AudiobookshelfItem>> items;
    std::optional<qint64> numEpisodes;
    std::optional<AudiobookshelfPodcastEpisode> recentEpisode;
    std::optional<bool> isLocal;
    std::optional<QString> name;
    std::optional<QString> description;
    std::optional<qint64> numBooks;
    std::optional<QString> imagePath;
    std::optional<AudiobookshelfItemMedia> media;
    std::optional<double> startTime;
    std::optional<QList<AudiobookshelfAudioTrack>> audioTracks;
    std::optional<QList<AudiobookshelfChapter>> chapters;
};

// Short names for the nested records, for code that reads them often.
using AudiobookshelfItemSeries = AudiobookshelfItem::AudiobookshelfItemSeries;
using AudiobookshelfItemMetadata = AudiobookshelfItem::AudiobookshelfItemMetadata;
using AudiobookshelfAudioTrack = AudiobookshelfItem::AudiobookshelfAudioTrack;
using AudiobookshelfChapter = AudiobookshelfItem::AudiobookshelfChapter;
using AudiobookshelfPodcastEpisode = AudiobookshelfItem::AudiobookshelfPodcastEpisode;
using AudiobookshelfItemMedia = AudiobookshelfItem::AudiobookshelfItemMedia;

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
        std::optional<QString> matchKey;
        std::optional<QString> matchText;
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
