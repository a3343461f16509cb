#include "Playback/StartPlayback.h"

#include "Base/Client/AudiobookshelfClient.h"
#include "Offline/OfflineManager.h"
#include "Playback/AudioPlayer.h"
#include "Playback/PlaybackReporter.h"
#include "Platform/QueuePlayer.h"

#include <QDateTime>

#include <optional>
#include <utility>

namespace {

// Counts starts: a start that finds a later one when the server answers gives up.
quint64 &startGeneration()
{
    static quint64 generation = 0;
    return generation;
}

} // namespace

void startPlayback(const PlayableItemPtr &item) { startPlaybackTask(item); }

QCoro::Task<bool> startPlaybackTask(PlayableItemPtr item, std::chrono::milliseconds audioTimeout,
                                    std::exception_ptr *failure)
{
    if (!item)
        co_return false;
    // The first start loads the audio engine meanwhile (the session request, the store's reads).
    Platform::QueuePlayer::prepareEngine();
    const quint64 generation = ++startGeneration();
    // For an episode the server and the local record know it by its podcast and its own id.
    QString itemId = item->id();
    std::optional<QString> episodeId;
    if (const auto episode = std::dynamic_pointer_cast<Episode>(item)) {
        itemId = episode->podcastId();
        episodeId = episode->id();
    }

    // The item paused in the player: it plays on, from the server's place when another device
    // has listened since (a new start would first send the place here).
    auto &player = AudioPlayer::shared();
    if (player.item() && player.item()->id() == item->id() && player.item()->kind() == item->kind()
        && !player.playingState()) {
        co_await player.resumeTask();
        co_return player.playingState();
    }

    auto &offline = OfflineManager::shared();
    if (offline.offlineStatus(item->id()) == OfflineStatus::downloaded) {
        QList<PlayableItem::AudioTrack> tracks;
        try {
            tracks = offline.getAudioTracks(item->id());
        } catch (const std::exception &) {
            if (failure)
                *failure = std::current_exception();
            co_return false;
        }
        const auto chapters = offline.getChapters(item->id());
        auto reporter = std::make_shared<PlaybackReporter>(itemId, episodeId, std::nullopt);
        const OfflineProgressPtr progress =
            episodeId ? offline.progressEntityForEpisode(*episodeId) : offline.progressEntityForItem(itemId);
        const double startTime = progress && progress->progress() < 1 ? progress->currentTime() : 0.0;
        // What the server writes after that record is newer than this playback.
        reporter->setStartingPoint(startTime, progress ? progress->lastUpdate().toMSecsSinceEpoch() : 0);
        AudioPlayer::shared().startPlayback(item, tracks, chapters, startTime, std::move(reporter));
        co_return co_await AudioPlayer::shared().audioStarted(audioTimeout);
    }

    // Opening a session closes this device's open one at its last sync: the closing report of the
    // item playing now goes out first.
    co_await AudioPlayer::shared().closeServerSession();
    if (generation != startGeneration())
        co_return false; // another item was asked for meanwhile
    AudiobookshelfClient::PlaybackSession session;
    try {
        session = co_await AudiobookshelfClient::shared().startPlaybackSession(itemId, episodeId);
    } catch (...) {
        if (failure)
            *failure = std::current_exception();
        co_return false;
    }
    if (generation != startGeneration())
        co_return false;
    auto reporter = std::make_shared<PlaybackReporter>(itemId, episodeId, session.playbackSessionId);
    reporter->setStartingPoint(session.startTime, QDateTime::currentMSecsSinceEpoch());
    AudioPlayer::shared().startPlayback(item, session.audioTracks, session.chapters, session.startTime,
                                        std::move(reporter));
    co_return co_await AudioPlayer::shared().audioStarted(audioTimeout);
}
