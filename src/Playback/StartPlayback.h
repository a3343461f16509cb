#pragma once

#include "Base/Model/Item.h"

#include <QCoro/QCoroTask>

// Plays an audiobook or an episode: the one entry for every play button, row, the offline list and
// the voice-assistant handler. A fully downloaded item plays from its local tracks, chapters and
// progress without a server session; any other item opens a playback session on the server.
// Returns at once; the player's notifications tell the outcome. A failure leaves the player as it
// was. When several starts wait for the server, the last one asked for plays. Main thread.
void startPlayback(const PlayableItemPtr &item);

// The same as a task that ends when the player has been handed the item, or the start has failed
// or been overtaken by a later one (tests and callers that want to wait).
QCoro::Task<void> startPlaybackTask(PlayableItemPtr item);

// The same, true once the player holds the item (it then loads and plays on its own); false when
// the start failed or a later start overtook it.
QCoro::Task<bool> startPlaybackConfirmed(PlayableItemPtr item);
