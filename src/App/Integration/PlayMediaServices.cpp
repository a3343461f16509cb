/*
 * Connects the play-media handler to the shared API client, the offline store and the player by
 * filling in the functions of Services. They capture nothing and ask for the shared objects on
 * each call, so they hold no reference that could go stale. Errors are not caught here but pass
 * through to the handler, which decides what they mean.
 */
#include "App/Integration/PlayMediaIntentHandler.h"

#include "Base/Client/AudiobookshelfClient.h"
#include "Offline/OfflineManager.h"
#include "Playback/StartPlayback.h"

#include <chrono>

namespace App {

namespace {

// Reads a cover for the voice assistant; a slow server gives up after a while rather than
// holding the answer back.
QCoro::Task<std::optional<QByteArray>> readImage(QUrl url)
{
    co_return co_await AudiobookshelfClient::shared().fetchImage(std::move(url), std::chrono::seconds(15));
}

} // namespace

PlayMediaIntentHandler::Services PlayMediaIntentHandler::standardServices()
{
    Services services;
    services.hasToken = [] { return AudiobookshelfClient::shared().isAuthorized(); };
    services.searchDownloadedAudiobooks = [](const QString &name) {
        return OfflineManager::shared().searchAudiobooks(name);
    };
    services.downloadedAudiobook = [](const QString &id) { return OfflineManager::shared().getAudiobook(id); };
    services.audiobookLibraryIds = []() -> QCoro::Task<QStringList> {
        const QList<Library> libraries = co_await AudiobookshelfClient::shared().getLibraries();
        QStringList ids;
        // Libraries of other types are left out here and so are not searched. The order is kept,
        // because the handler joins the hits in it.
        for (const Library &library : libraries)
            if (library.type == Library::MediaType::audiobooks)
                ids.append(library.id);
        co_return ids;
    };
    // The strings are taken by value: the coroutine can still be suspended when the caller's own
    // are gone, and its copies can be moved on.
    services.searchLibrary = [](QString name, QString libraryId) -> QCoro::Task<QList<AudiobookPtr>> {
        const auto result = co_await AudiobookshelfClient::shared().search(std::move(name), std::move(libraryId));
        co_return result.audiobooks;
    };
    services.getItem = [](QString id) -> QCoro::Task<ItemPtr> {
        // No episode is asked for, hence nullopt.
        const auto detail = co_await AudiobookshelfClient::shared().getItem(std::move(id), std::nullopt);
        co_return detail.item;
    };
    services.startPlayback = [](PlayableItemPtr item) { return startPlaybackTask(std::move(item)); };
    services.readImage = &readImage;
    return services;
}

} // namespace App
