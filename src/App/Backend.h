#pragma once

#include "Base/Model/Item.h"

#include <QCoro/QCoroTask>
#include <QString>


// The few things the screens take from the layers below that have no home of their own yet.
namespace App::Backend {

// True when the shared API client holds an access token (presence only).
[[nodiscard]] bool hasToken();

// Starts playback of an item through the shared player and ends once the player holds it (it
// then loads and plays on its own). False when the start failed or a later start overtook it.
[[nodiscard]] QCoro::Task<bool> startPlayback(PlayableItemPtr item);

} // namespace App::Backend

namespace App::Backend {
// The offline store's progress synchronisation: pushes cached progress, drops synced records and
// imports the server's progress; true when every step succeeded. Never throws.
[[nodiscard]] QCoro::Task<bool> syncCachedProgress();
} // namespace App::Backend
