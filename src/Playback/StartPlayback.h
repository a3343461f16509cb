#pragma once

#include "Base/Model/Item.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>

// Plays an audiobook or an episode: the one entry for every play button, row, the offline list and
// the voice-assistant handler. A fully downloaded item plays from its local tracks, chapters and
// progress without a server session; any other item opens a playback session on the server, after
// the session of the item playing before has been closed (the server would otherwise close it
// itself, at its last sync). Returns at once; the player's notifications tell the outcome. A
// failed session request leaves the item playing before playing. When several starts wait for the
// server, the last one asked for plays. The item paused in the player plays on instead, as
// AudioPlayer::resume does. Main thread.
void startPlayback(const PlayableItemPtr &item);

// The same as a task: true once the item's audio plays; false when the start failed (no session,
// no local tracks, audio that could not be opened or did not start within `audioTimeout`, which
// leaves the player stopped) or was overtaken by a later one. When the session request or the
// reading of the local tracks failed, `failure` (if given) receives what it threw.
QCoro::Task<bool> startPlaybackTask(PlayableItemPtr item,
                                    std::chrono::milliseconds audioTimeout = std::chrono::seconds(30),
                                    std::exception_ptr *failure = nullptr);
