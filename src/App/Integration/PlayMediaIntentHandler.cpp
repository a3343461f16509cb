/*
 * Resolves a spoken name to audiobooks and starts the chosen one, with the outside work done
 * through the functions in Services. Resolving searches the downloads, then the server, and turns
 * each hit into a media item with its cover; handling looks the identifier up in the downloads,
 * then on the server, and plays what it finds. Failures while awaiting a lookup, a search or a
 * cover are caught on the spot, so that the next source or a fitting answer can follow. The
 * coroutines use the handler after they suspend, so it has to outlive their tasks.
 */
#include "App/Integration/PlayMediaIntentHandler.h"

#include <exception>
#include <vector>

namespace App {

PlayMediaIntentHandler::PlayMediaIntentHandler(Services services) : m_services(std::move(services)) {}

MediaItemType PlayMediaIntentHandler::mediaItemType(const Item &item)
{
    // There is no default, so a compiler that warns about unhandled enum values points out a new
    // kind; until it is handled, it is reported as unknown.
    switch (item.kind()) {
    case Item::Kind::audiobook:
        return MediaItemType::audioBook;
    case Item::Kind::episode:
        return MediaItemType::podcastEpisode;
    case Item::Kind::podcast:
        return MediaItemType::podcastShow;
    case Item::Kind::author:
    case Item::Kind::series:
        break;
    }
    return MediaItemType::unknown;
}

QCoro::Task<QList<MediaItemResolution>> PlayMediaIntentHandler::resolveMediaItems(PlayMediaIntent intent) const
{
    // Asked before any search: without a token the answer is loginRequired, even when a download
    // would match.
    if (!m_services.hasToken || !m_services.hasToken())
        co_return {MediaItemResolution::unsupported(UnsupportedReason::loginRequired)};
    if (!intent.mediaSearch)
        co_return {MediaItemResolution::unsupported(UnsupportedReason::serviceUnavailable)};

    const QString name = intent.mediaSearch->mediaName.value_or(QString());
    const Found found = co_await searchItems(name);
    // Nothing found because the server could not be asked is not "no such audiobook".
    if (found.items.isEmpty())
        co_return {MediaItemResolution::unsupported(
            found.serverSearched ? std::nullopt : std::optional(UnsupportedReason::serviceUnavailable))};

    QList<MediaItemResolution> results;
    results.reserve(found.items.size());
    // The items are made one after another, so the results keep the order of the hits; a caller
    // that takes the first gets a downloaded one if there is any.
    for (const AudiobookPtr &audiobook : found.items)
        results.append(MediaItemResolution::success(co_await makeMediaItem(audiobook)));
    co_return results;
}

QCoro::Task<QList<AudiobookPtr>> PlayMediaIntentHandler::findItems(QString name) const
{
    co_return (co_await searchItems(std::move(name))).items;
}

QCoro::Task<PlayMediaIntentHandler::Found> PlayMediaIntentHandler::searchItems(QString name) const
{
    Found found;
    // Refers into found, so the downloads added here go out with each early co_return below.
    QList<AudiobookPtr> &items = found.items;
    try {
        if (m_services.searchDownloadedAudiobooks)
            items.append(m_services.searchDownloadedAudiobooks(name));
    } catch (...) {
        // Without the downloads the server's hits still count.
    }

    QStringList libraryIds;
    try {
        libraryIds = co_await m_services.audiobookLibraryIds();
    } catch (...) {
        // Matters to resolveMediaItems only when the list is empty: it then answers
        // serviceUnavailable instead of "nothing found".
        found.serverSearched = false;
        co_return found;
    }

    // Every library is searched at once; the answers are taken back in library order, and one
    // failed search drops the server's hits of all libraries.
    std::vector<QCoro::Task<QList<AudiobookPtr>>> searches;
    searches.reserve(libraryIds.size());
    for (const QString &libraryId : std::as_const(libraryIds))
        searches.push_back(m_services.searchLibrary(name, libraryId));

    // Gathered apart from items: if the second of three libraries fails, the hits of the first are
    // dropped with this list and only the downloads remain.
    QList<AudiobookPtr> serverHits;
    try {
        for (auto &search : searches)
            serverHits.append(co_await search);
    } catch (...) {
        found.serverSearched = false;
        co_return found;
    }
    items.append(serverHits);
    co_return found;
}

QCoro::Task<MediaItem> PlayMediaIntentHandler::makeMediaItem(ItemPtr item) const
{
    MediaItem media;
    media.identifier = item->id();
    media.title = item->name();
    media.type = static_cast<int>(mediaItemType(*item));
    media.artist = item->author();
    if (const auto &image = item->image()) {
        // A local cover is passed on by its URL, any other is read here. When reading fails, the
        // item goes out without artwork rather than being lost.
        if (image->type == Item::Image::ImageType::local) {
            media.artwork = image->url;
        } else if (m_services.readImage) {
            std::optional<QByteArray> bytes;
            try {
                bytes = co_await m_services.readImage(image->url);
            } catch (...) {
            }
            if (bytes)
                media.artwork = *bytes;
        }
    }
    co_return media;
}

QCoro::Task<PlayMediaResponseCode> PlayMediaIntentHandler::handlePlayMedia(PlayMediaIntent intent) const
{
    if (!intent.mediaItems || intent.mediaItems->isEmpty())
        co_return PlayMediaResponseCode::failure;
    // Later items of the request are ignored.
    const MediaItem first = intent.mediaItems->first();
    if (!first.identifier)
        co_return PlayMediaResponseCode::failure;
    const QString identifier = *first.identifier;

    // Only audiobooks are played. A podcast or an episode starts nothing, so it is not answered
    // with success.
    if (first.type != static_cast<int>(MediaItemType::audioBook))
        co_return PlayMediaResponseCode::failure;

    // The closure holds this and has to live until its task ends, which it does because each call
    // is awaited within this function. The item is taken by value so that the coroutine keeps it
    // alive.
    const auto start = [this](PlayableItemPtr playable) -> QCoro::Task<PlayMediaResponseCode> {
        const bool started = m_services.startPlayback && co_await m_services.startPlayback(std::move(playable));
        co_return started ? PlayMediaResponseCode::success : PlayMediaResponseCode::failure;
    };

    AudiobookPtr downloaded;
    try {
        if (m_services.downloadedAudiobook)
            downloaded = m_services.downloadedAudiobook(identifier);
    } catch (...) {
        // An exception here can simply mean "not downloaded", so it leads on to the server just as
        // null does.
        downloaded.reset();
    }
    if (downloaded)
        co_return co_await start(downloaded);

    ItemPtr item;
    try {
        item = co_await m_services.getItem(identifier);
    } catch (...) {
        co_return PlayMediaResponseCode::failure;
    }
    // The type in the request is only the caller's word, so the fetched item is checked again; one
    // that is not an audiobook ends in failure.
    if (const auto audiobook = itemAs<Audiobook>(item))
        co_return co_await start(audiobook);
    co_return PlayMediaResponseCode::failure;
}

} // namespace App
