/*
 * Combines the progress index, the download index and the shared player into one state per item,
 * and reports which ids changed. stateOf() reads the three afresh on each call and caches nothing.
 * Their change signals end in noteChanged(), which collects ids until announce() runs from the
 * event loop and sends them as one list. Listeners then ask stateOf() again.
 */
#include "App/Components/LiveItemStates.h"

#include "Downloads/DownloadStatusIndex.h"
#include "Offline/ProgressIndex.h"
#include "Playback/AudioPlayer.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace App {

LiveItemStates &LiveItemStates::shared()
{
    static LiveItemStates *const instance = new LiveItemStates;
    return *instance;
}

void LiveItemStates::install() { ItemStateSource::setCurrent(&shared()); }

LiveItemStates::LiveItemStates()
{
    connect(&ProgressIndex::shared(), &ProgressIndex::changed, this, &LiveItemStates::noteChanged);
    connect(&DownloadStatusIndex::shared(), &DownloadStatusIndex::changed, this, &LiveItemStates::noteChanged);
    auto &player = AudioPlayer::shared();
    // Taken before the signal is connected, so the first change of item can also report the item
    // that was current until then.
    m_currentId = player.item() ? player.item()->id() : QString();
    connect(&player, &AudioPlayer::itemChanged, this, [this] {
        const auto &item = AudioPlayer::shared().item();
        const QString id = item ? item->id() : QString();
        // Both rows change: the old item loses isCurrent and the new one gains it. Going from "a"
        // to "b" notes "a", then "b"; starting from no item notes an empty id, which noteChanged()
        // drops.
        noteChanged(std::exchange(m_currentId, id));
        noteChanged(id);
    });
    connect(&player, &AudioPlayer::playingChanged, this, [this] { noteChanged(m_currentId); });
}

ItemLiveState LiveItemStates::stateOf(const Item &item)
{
    ItemLiveState state;
    const bool episode = item.kind() == Item::Kind::episode;
    const bool playable = episode || item.kind() == Item::Kind::audiobook;
    auto &progress = ProgressIndex::shared();
    if (const auto record = episode ? progress.forEpisodeId(item.id()) : progress.forItemId(item.id())) {
        // std::clamp lets a NaN through, so a record with any non-finite number is treated as
        // having no progress.
        const bool finite = std::isfinite(record->progress()) && std::isfinite(record->duration())
                            && std::isfinite(record->currentTime());
        if (finite && record->hasListeningData()) {
            state.hasProgress = true;
            state.progress = std::clamp(record->progress(), 0.0, 1.0);
            // A position past the end gives zero, not a negative time: duration 3600 and position
            // 3700 leave 0.
            state.remainingTime = std::max(0.0, record->duration() - record->currentTime());
        }
    }
    if (playable)
        state.downloadStatus = int(DownloadStatusIndex::shared().status(item.id()));
    auto &player = AudioPlayer::shared();
    state.isCurrent = player.item() && player.item()->id() == item.id();
    state.isPlaying = state.isCurrent && player.playingState();
    return state;
}

void LiveItemStates::noteChanged(const QString &id)
{
    if (id.isEmpty())
        return;
    // Only the id that finds the set empty queues a call; later ones join the set that call will
    // send.
    const bool first = m_pending.isEmpty();
    m_pending.insert(id);
    if (first)
        QMetaObject::invokeMethod(this, &LiveItemStates::announce, Qt::QueuedConnection);
}

void LiveItemStates::announce()
{
    // Emptied before the signal, so an id noted by a slot during the emission queues a new
    // announcement and is not lost.
    const QSet<QString> ids = std::exchange(m_pending, {});
    if (!ids.isEmpty())
        Q_EMIT changed(QStringList(ids.cbegin(), ids.cend()));
}

} // namespace App
