/*
 * Carries out what the user does with an item and gathers failures from several sources into the
 * one signal failed(). The void slots start a coroutine task and drop it; the task runs on by
 * itself, so it holds its item by value and watches `this` through a QPointer before it emits.
 * Failures that arise outside these tasks (a refused token, a download that breaks off, a player
 * that stops) arrive through notification observers set up in the constructor. Playback, download
 * and progress themselves belong to the services called here.
 */
#include "App/Components/ItemActions.h"

#include "App/Components/FailureTexts.h"
#include "Base/Client/AudiobookshelfClient.h"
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
QString quoted(const QString &name) { return QStringLiteral("\u201c%1\u201d").arg(name); }
QString quoted(const Item &item) { return quoted(item.name()); }

} // namespace

ItemActions::ItemActions()
{
    // The server refused the token: whatever was asked of it, the user has to sign in again.
    Platform::NotificationCenter::defaultCenter().addObserver(
        AudiobookshelfClient::tokenRefusedNotification(), std::nullopt, this, [this](const Platform::Notification &) {
            Q_EMIT failed(FailureTexts::causeText(ScreenController::ErrorKind::SignIn));
        });
    // A download that started and then failed: the download manager has given the item up.
    Platform::NotificationCenter::defaultCenter().addObserver(
        DownloadManager::downloadFailedNotification(), std::nullopt, this,
        [this](const Platform::Notification &notification) {
            const QVariantMap &info = notification.userInfo;
            // A key missing from userInfo reads as 0 through toInt(), here and for the status, so
            // an incomplete notification still gives a message.
            const auto kind = Platform::DownloadError::Kind(info.value(QLatin1String(DownloadManager::failedCauseKey)).toInt());
            const int status = info.value(QLatin1String(DownloadManager::failedStatusKey)).toInt();
            // The two-argument arg() fills both places in one pass. With chained calls, an item
            // named "Top %2" would have the cause put inside its name.
            Q_EMIT failed(qtTrId("toast.download.failedBecause")
                              .arg(quoted(info.value(QLatin1String(DownloadManager::failedNameKey)).toString()),
                                   FailureTexts::downloadCause(kind, status)));
        });
    // What the player paused or stopped for (no audio output, a download gone offline, ...).
    Platform::NotificationCenter::defaultCenter().addObserver(
        AudioPlayer::playbackFailedNotification, std::nullopt, this, [this](const Platform::Notification &) {
            // The notification serves only as a signal: the error is read from the player at this
            // moment, and nothing is shown when it has none. The error is a translation id, not a
            // finished text.
            if (const auto &key = AudioPlayer::shared().playbackError())
                Q_EMIT failed(qtTrId(key->toUtf8().constData()));
        });
}

ItemActions &ItemActions::shared()
{
    // Made at the first call and never deleted, so the observers last as long as the process.
    // Until that first call nothing listens, and a failure posted earlier raises no message.
    static ItemActions *instance = new ItemActions;
    return *instance;
}

ItemActions *ItemActions::create(QQmlEngine *, QJSEngine *)
{
    ItemActions *instance = &shared();
    // Without this the QML engine would own the object and delete it at its own end, leaving
    // shared() with a dangling pointer.
    QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
    return instance;
}

void ItemActions::announce(const QString &message) { Q_EMIT shared().failed(message); }

void ItemActions::play(const ItemHandle &item) { playTask(item); }

QCoro::Task<void> ItemActions::playTask(ItemHandle item)
{
    const auto playable = item.as<PlayableItem>();
    if (!playable)
        co_return;
    // Taken before the first suspension: after a co_await, `this` may no longer be touched without
    // asking the guard.
    const QPointer<ItemActions> guard(this);
    std::exception_ptr failure;
    const bool started = co_await startPlaybackTask(playable, std::chrono::seconds(30), &failure);
    // A start that returns false without an exception stays silent. `failure` lives in the
    // coroutine's frame, so its address holds while the start is awaited.
    if (!started && failure && guard) {
        const QString cause = FailureTexts::causeOf(failure);
        Q_EMIT guard->failed(qtTrId("toast.play.failed").arg(quoted(*playable), cause));
    }
}

void ItemActions::download(const ItemHandle &item) { downloadTask(item); }

QCoro::Task<void> ItemActions::downloadTask(ItemHandle item)
{
    const QPointer<ItemActions> guard(this);
    // Kept outside the try block because the handler needs the name, and `episode` and `audiobook`
    // are out of scope there. An item of neither type awaits nothing.
    const ItemPtr target = item.item();
    try {
        if (const auto episode = item.as<Episode>())
            co_await DownloadManager::shared().downloadEpisode(episode->id(), episode->podcastId());
        else if (const auto audiobook = item.as<Audiobook>())
            co_await DownloadManager::shared().downloadAudiobook(audiobook->id());
    } catch (...) {
        // The download manager has logged the cause; the user learns that it did not start, and
        // why when that concerns the server.
        const ScreenController::ErrorKind kind = ScreenController::errorKindOf(std::current_exception());
        // Only these three kinds add their cause to the text. SignIn, Store and Other get the
        // short one; a refused token has its own message from the constructor's observer.
        const bool serverCause = kind == ScreenController::ErrorKind::Server || kind == ScreenController::ErrorKind::NotFound
                                 || kind == ScreenController::ErrorKind::Certificate;
        if (guard)
            Q_EMIT guard->failed(serverCause ? qtTrId("toast.download.failedBecause")
                                                   .arg(quoted(*target), FailureTexts::causeText(kind))
                                             : qtTrId("toast.download.failed").arg(quoted(*target)));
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
