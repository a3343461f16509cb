/*
 * Fetches the signed-in user's name and the download counts for the account sheet and carries out
 * its sign-out and delete actions. Work outside the API client goes through the function objects
 * in Services, whose gaps are filled at construction. Download changes arrive as notifications,
 * are gathered into one queued reload and end in loadDownloadStatus, which feeds both the cached
 * status and the child list model. The delete actions leave that cached status alone, so the sheet
 * catches up only through a reload.
 */
#include "App/Offline/AccountSheetModel.h"

#include "App/Shell/LibrarySwitcher.h"
#include "Base/Client/AudiobookshelfClient.h"
#include "Downloads/DownloadManager.h"
#include "Platform/NotificationCenter.h"
#include "Playback/AudioPlayer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace App {

namespace {
// Each member is tested by itself, so a caller can replace one function and keep the defaults for
// the rest. The defaults reach for the shared objects inside the lambda, that is at the call and
// not when the model is built.
AccountSheetModel::Services withDefaults(AccountSheetModel::Services services)
{
    if (!services.getDownloadStatus)
        services.getDownloadStatus = [] { return OfflineManager::shared().getDownloadStatus(); };
    if (!services.deleteProgressEntities)
        services.deleteProgressEntities = [] { OfflineManager::shared().deleteProgressEntities(); };
    if (!services.removeAudiobook)
        services.removeAudiobook = [](const QString &id) { DownloadManager::shared().removeAudiobook(id); };
    if (!services.removePodcast)
        services.removePodcast = [](const QString &id) { DownloadManager::shared().removePodcast(id); };
    if (!services.removeAllDownloads)
        services.removeAllDownloads = [] { DownloadManager::shared().removeAllDownloads(); };
    if (!services.prepareForQuit)
        services.prepareForQuit = [] { AudioPlayer::shared().prepareForQuit(); };
    return services;
}

} // namespace

AccountSheetModel::AccountSheetModel(QObject *parent)
    : AccountSheetModel(AudiobookshelfClient::shared(), Services{}, parent)
{
}

AccountSheetModel::AccountSheetModel(AudiobookshelfClient &client, Services services, QObject *parent)
    : QObject(parent), m_client(client), m_services(withDefaults(std::move(services))),
      m_downloads(new DownloadOverviewModel(this))
{
    Platform::NotificationCenter::defaultCenter().addObserver(
        OfflineManager::downloadUpdatedNotification(), std::nullopt, this,
        [this](const Platform::Notification &) { scheduleReload(); });
}

bool AccountSheetModel::downloadsEmpty() const
{
    // No status yet, or a failed load, counts as empty just like a status with two empty lists.
    // The test for a value must come first, since the lists are read through the optional.
    return !m_downloadStatus || (m_downloadStatus->audiobooks.isEmpty() && m_downloadStatus->podcasts.isEmpty());
}

QString AccountSheetModel::serverText() const
{
    const auto &url = m_client.serverUrl();
    if (!url || url->isEmpty())
        return qtTrId("account.server.none");
    // The address as stored holds no token; user info, should an address carry any, is left out.
    return url->toString(QUrl::RemoveUserInfo);
}

QString AccountSheetModel::versionText() const
{
    // QString::arg fills %1 and %2, so the translation of this id must carry those markers; the %@
    // in the id is not one of them.
    return qtTrId("account.version %@ (%@)").arg(m_client.clientVersion(), m_client.clientBuild());
}

void AccountSheetModel::loadUsername()
{
    // A request made while another is under way is dropped. This works because a QCoro task starts
    // running at the call: fetchUsername has raised the flag before control comes back here.
    if (m_usernameLoading)
        return;
    fetchUsername();
}

QCoro::Task<void> AccountSheetModel::fetchUsername()
{
    // The model can be destroyed while the reply is awaited, and this pointer is null then. Until
    // it has been checked after the co_await, the result goes into a local and no member is
    // touched.
    QPointer<AccountSheetModel> self(this);
    m_usernameLoading = true;
    std::optional<QString> name;
    try {
        name = co_await m_client.getUsername();
    } catch (...) {
        // The spinner stays; it asks again when it comes on screen anew.
    }
    if (!self)
        co_return;
    // Lowered after a failure too, or no later loadUsername could ask again.
    m_usernameLoading = false;
    // After a failure the local is unset, so a name shown before is cleared and announced; the
    // same answer twice sends no signal.
    if (name != m_username) {
        m_username = std::move(name);
        Q_EMIT usernameChanged();
    }
}

void AccountSheetModel::loadDownloadStatus()
{
    try {
        m_downloadStatus = m_services.getDownloadStatus();
    } catch (...) {
        m_downloadStatus.reset();
    }
    // The child list is brought up to date before the signal, so a handler finds it in agreement
    // with downloadsEmpty. The signal goes out on every load, changed or not.
    if (m_downloadStatus)
        m_downloads->setDownloadStatus(*m_downloadStatus);
    else
        m_downloads->clear();
    Q_EMIT downloadStatusChanged();
}

void AccountSheetModel::scheduleReload()
{
    // Removing everything posts one notification per item: they end in one reload.
    if (m_reloadScheduled)
        return;
    m_reloadScheduled = true;
    // The zero delay runs the reload once control is back in the event loop, and the context
    // object drops it if the model is gone by then. The flag is lowered before loading, so a
    // notification posted during the load can schedule another.
    QTimer::singleShot(0, this, [this] {
        m_reloadScheduled = false;
        loadDownloadStatus();
    });
}

void AccountSheetModel::logout()
{
    // The closing report writes the position into a local progress record and needs the token:
    // it goes first, so that no record of this account is left for the next one to push.
    m_services.prepareForQuit();
    // A failure here is logged only; the sign-out below goes ahead regardless.
    try {
        m_services.deleteProgressEntities();
    } catch (const std::exception &error) {
        qCWarning(OfflineManager::shared().logger(), "Unable to delete the progress records: %s", error.what());
    }
    m_client.logout();
}

void AccountSheetModel::deleteCache()
{
    try {
        m_services.deleteProgressEntities();
    } catch (const std::exception &error) {
        qCWarning(OfflineManager::shared().logger(), "Unable to delete the progress records: %s", error.what());
    }
    LibrarySwitcher::disableOffline();
}

void AccountSheetModel::deleteDownloads()
{
    m_services.removeAllDownloads();
}

bool AccountSheetModel::deleteDownload(const QString &id)
{
    // The id alone does not tell which removal applies, so the kind of the listed item decides.
    // Its row is not taken out here.
    const ItemHandle item = m_downloads->at(m_downloads->indexOfId(id));
    if (item.isAudiobook()) {
        m_services.removeAudiobook(id);
        return true;
    }
    if (item.isPodcast()) {
        try {
            m_services.removePodcast(id);
        } catch (const std::exception &error) {
            qCWarning(OfflineManager::shared().logger(), "Unable to remove the podcast's downloads: %s", error.what());
            return false;
        }
        return true;
    }
    return false;
}

} // namespace App
