#include "App/Backend.h"

#include "Base/Client/AudiobookshelfClient.h"
#include "Offline/OfflineManager.h"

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
    return OfflineManager::shared().syncCachedProgress();
}
} // namespace App::Backend
