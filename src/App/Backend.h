#pragma once

#include "Base/Model/Item.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

// The few things the screens take from the layers below that have no home of their own yet.
namespace App::Backend {

// True when the shared API client holds an access token (presence only).
[[nodiscard]] bool hasToken();

// Starting playback of an item. Until the player is wired in, nothing plays and this answers false;
// the player installs its entry with setStartPlayback. True: playback was started (it loads and
// plays on its own, the caller does not wait for audio).
using StartPlayback = std::function<bool(const PlayableItemPtr &)>;
void setStartPlayback(StartPlayback start);
[[nodiscard]] bool startPlayback(const PlayableItemPtr &item);

} // namespace App::Backend

namespace App::Backend {
// The offline store's progress synchronisation: pushes cached progress, drops synced records and
// imports the server's progress; true when every step succeeded. Never throws.
[[nodiscard]] QCoro::Task<bool> syncCachedProgress();
} // namespace App::Backend
