#include "App/Backend.h"

#include "Base/Client/AudiobookshelfClient.h"

namespace App::Backend {

namespace {
StartPlayback &playbackEntry()
{
    static StartPlayback entry;
    return entry;
}
} // namespace

bool hasToken()
{
    return AudiobookshelfClient::shared().token().has_value();
}

void setStartPlayback(StartPlayback start)
{
    playbackEntry() = std::move(start);
}

bool startPlayback(const PlayableItemPtr &item)
{
    const auto &entry = playbackEntry();
    return item && entry && entry(item);
}

} // namespace App::Backend

namespace App::Backend {
QCoro::Task<bool> syncCachedProgress()
{
    // Wired to OfflineManager::shared().syncCachedProgress() once the offline store is in.
    co_return false;
}
} // namespace App::Backend
