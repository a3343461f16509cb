#include "App/Components/ItemActions.h"

#include "Downloads/DownloadManager.h"
#include "Offline/OfflineManager.h"
#include "Platform/NotificationCenter.h"
#include "Playback/AudioPlayer.h"
#include "Playback/StartPlayback.h"

#include <QPointer>
#include <QQmlEngine>

namespace App {

namespace {

// “Name” in the message texts: the item's name as the server gives it.
QString quoted(const Item &item) { return QStringLiteral("\u201c%1\u201d").arg(item.name()); }

} // namespace

ItemActions &ItemActions::shared()
{
    static ItemActions *instance = [] {
        auto *made = new ItemActions;
        // What the player stopped for reaches the toast as well.
        Platform::NotificationCenter::defaultCenter().addObserver(
            AudioPlayer::playbackFailedNotification, std::nullopt, made, [made](const Platform::Notification &) {
                if (const auto &key = AudioPlayer::shared().playbackError())
                    Q_EMIT made->failed(qtTrId(key->toUtf8().constData()));
            });
        return made;
    }();
    return *instance;
}

ItemActions *ItemActions::create(QQmlEngine *, QJSEngine *)
{
    ItemActions *instance = &shared();
    QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
    return instance;
}

void ItemActions::play(const ItemHandle &item)
{
    if (const auto playable = item.as<PlayableItem>())
        startPlayback(playable);
}

void ItemActions::download(const ItemHandle &item) { downloadTask(item); }

QCoro::Task<void> ItemActions::downloadTask(ItemHandle item)
{
    const QPointer<ItemActions> guard(this);
    const ItemPtr target = item.item();
    try {
        if (const auto episode = item.as<Episode>())
            co_await DownloadManager::shared().downloadEpisode(episode->id(), episode->podcastId());
        else if (const auto audiobook = item.as<Audiobook>())
            co_await DownloadManager::shared().downloadAudiobook(audiobook->id());
    } catch (...) {
        // The download manager has logged the cause; the user learns that it did not start.
        if (guard)
            Q_EMIT guard->failed(qtTrId("toast.download.failed").arg(quoted(*target)));
    }
}

void ItemActions::removeDownload(const ItemHandle &item)
{
    if (const auto episode = item.as<Episode>())
        DownloadManager::shared().removeEpisode(episode->id());
    else if (const auto audiobook = item.as<Audiobook>())
        DownloadManager::shared().removeAudiobook(audiobook->id());
}

void ItemActions::setFinished(const ItemHandle &item, bool finished) { setFinishedTask(item, finished); }

QCoro::Task<void> ItemActions::setFinishedTask(ItemHandle item, bool finished)
{
    const auto playable = item.as<PlayableItem>();
    if (!playable)
        co_return;
    const QPointer<ItemActions> guard(this);
    try {
        co_await OfflineManager::shared().setFinished(playable, finished);
    } catch (...) {
        // The local mark stands and goes to the server at the next synchronisation.
        if (guard)
            Q_EMIT guard->failed(qtTrId(finished ? "toast.finished.failed" : "toast.unfinished.failed")
                                     .arg(quoted(*playable)));
    }
}

} // namespace App
