#pragma once

#include "App/Integration/PlayMediaIntent.h"
#include "Base/Model/Item.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace App {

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
