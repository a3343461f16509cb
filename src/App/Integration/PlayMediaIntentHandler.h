#pragma once

#include "Base/Model/Item.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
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

// Answers the two steps of a play-media request. It finds audiobooks only: downloaded ones by name
// and, through the server's search, those of every audiobook library. Every outcome is an answer;
// nothing throws out of it.
class PlayMediaIntentHandler {
public:
    // What the handler needs of the rest of the app. Calls that fail throw.
    struct Services {
        // The shared API client holds a token.
        std::function<bool()> hasToken;
        // Downloaded audiobooks whose name contains the text.
        std::function<QList<AudiobookPtr>(const QString &name)> searchDownloadedAudiobooks;
        // The downloaded audiobook with this id; throws (or gives null) when it is not downloaded.
        std::function<AudiobookPtr(const QString &id)> downloadedAudiobook;
        // The ids of the server's audiobook libraries, in the server's order.
        std::function<QCoro::Task<QStringList>()> audiobookLibraryIds;
        // The audiobooks among the server's search hits for the name in one library.
        std::function<QCoro::Task<QList<AudiobookPtr>>(QString name, QString libraryId)> searchLibrary;
        // The server's item with this id (no episode id).
        std::function<QCoro::Task<ItemPtr>(QString id)> getItem;
        // Starts playback and ends once its audio plays; false when it did not start.
        std::function<QCoro::Task<bool>(PlayableItemPtr item)> startPlayback;
        // The bytes behind an image address; none when they cannot be read.
        std::function<QCoro::Task<std::optional<QByteArray>>(QUrl url)> readImage;
    };

    // The app's own services: the shared API client, the offline store and the player.
    static Services standardServices();

    explicit PlayMediaIntentHandler(Services services);

    QCoro::Task<QList<MediaItemResolution>> resolveMediaItems(PlayMediaIntent intent) const;
    QCoro::Task<PlayMediaResponseCode> handlePlayMedia(PlayMediaIntent intent) const;

    // Downloaded matches first, then each audiobook library's hits in library order; not
    // de-duplicated. A failed server step keeps what was found before it.
    QCoro::Task<QList<AudiobookPtr>> findItems(QString name) const;
    // The same, telling whether the server could be searched (it was reached and answered).
    struct Found {
        QList<AudiobookPtr> items;
        bool serverSearched = true;
    };
    QCoro::Task<Found> searchItems(QString name) const;
    QCoro::Task<MediaItem> makeMediaItem(ItemPtr item) const;

    [[nodiscard]] static MediaItemType mediaItemType(const Item &item);

private:
    Services m_services;
};

} // namespace App
