/*
 * Forwards calls from the screens to the shared client, the player and the offline store, and
 * keeps no state of its own.
 */
#include "App/Backend.h"

#include "Base/Client/AudiobookshelfClient.h"
#include "Offline/OfflineManager.h"
#include "Playback/AudioPlayer.h"
#include "Playback/StartPlayback.h"

namespace App::Backend {

bool hasToken()
{
    return AudiobookshelfClient::shared().token().has_value();
}

QCoro::Task<bool> startPlayback(PlayableItemPtr item)
{
    // A null item ends as false without reaching the player.
    if (!item)
        co_return false;
    // Only audio that plays counts as started.
    co_return co_await startPlaybackTask(item);
}

} // namespace App::Backend

namespace App::Backend {
QCoro::Task<bool> syncCachedProgress()
{
    return OfflineManager::shared().syncCachedProgress();
}
} // namespace App::Backend
