#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

namespace App {

// The numbers of a play-media request, as the voice assistant knows them.
enum class MediaItemType : int { unknown = 0, podcastShow = 6, podcastEpisode = 7, audioBook = 10 };
enum class UnsupportedReason : int { loginRequired = 1, serviceUnavailable = 7 };
enum class PlayMediaResponseCode : int { success = 4, failure = 6 };

// One media item of a request or an answer.
struct MediaItem {
    // A cover on the device is referred to by its file URL; any other cover travels as its bytes
    // (its address carries the access token and never leaves the app).
    using Artwork = std::variant<QUrl, QByteArray>;

    std::optional<QString> identifier;
    std::optional<QString> title;
    int type = static_cast<int>(MediaItemType::unknown);
    std::optional<Artwork> artwork;
    std::optional<QString> artist;
};

struct MediaItemResolution {
    enum class Outcome { success, unsupported };

    Outcome outcome = Outcome::unsupported;
    std::optional<UnsupportedReason> reason; // unsupported only; none for "nothing found"
    std::optional<MediaItem> item;           // success only

    static MediaItemResolution success(MediaItem item);
    static MediaItemResolution unsupported(std::optional<UnsupportedReason> reason = std::nullopt);
};

// A play-media request: the spoken search (resolve step) or the chosen items (handle step).
struct PlayMediaIntent {
    struct MediaSearch {
        std::optional<QString> mediaName;
    };
    std::optional<MediaSearch> mediaSearch;
    std::optional<QList<MediaItem>> mediaItems;
};

} // namespace App
