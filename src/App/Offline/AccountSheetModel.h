#pragma once

#include "App/Offline/DownloadOverviewModel.h"
#include "Offline/OfflineManager.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class AudiobookshelfClient;

namespace App {

// The account sheet (AccountSheet): the signed-in user with the sign-out, the app's settings,
// deleting the local progress cache and every download, an overview of the downloads with their
// completion counts, the server and the app's version. Each presentation builds a new one.
//
// The downloads reach QML as the item list `downloads` (DownloadOverviewModel).
class AccountSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString username READ username NOTIFY usernameChanged)
    Q_PROPERTY(bool hasUsername READ hasUsername NOTIFY usernameChanged)
    Q_PROPERTY(ItemListModel *downloads READ downloads CONSTANT)
    Q_PROPERTY(bool downloadsEmpty READ downloadsEmpty NOTIFY downloadStatusChanged)
    Q_PROPERTY(QString serverText READ serverText CONSTANT)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)

public:
    using DownloadStatus = OfflineManager::DownloadStatus;

    // What the sheet uses besides the API client; empty members take the offline store, the
    // shared player and the downloads' removals.
    struct Services {
        std::function<DownloadStatus()> getDownloadStatus;
        std::function<void()> deleteProgressEntities;
        std::function<void(const QString &)> removeAudiobook;
        // Throws when the podcast's episodes cannot be listed.
        std::function<void(const QString &)> removePodcast;
        std::function<void()> removeAllDownloads;
        // Sends the closing report of the current playback before the sign-out ends the process.
        std::function<void()> prepareForQuit;
    };

    // Uses the shared API client.
    explicit AccountSheetModel(QObject *parent = nullptr);
    AccountSheetModel(AudiobookshelfClient &client, Services services, QObject *parent = nullptr);

    [[nodiscard]] const std::optional<QString> &usernameValue() const { return m_username; }
    [[nodiscard]] QString username() const { return m_username.value_or(QString()); }
    [[nodiscard]] bool hasUsername() const { return m_username.has_value(); }
    [[nodiscard]] const std::optional<DownloadStatus> &downloadStatus() const { return m_downloadStatus; }
    [[nodiscard]] DownloadOverviewModel *downloads() const { return m_downloads; }
    [[nodiscard]] bool downloadsEmpty() const;
    // The server's address as text; never holds the access token.
    [[nodiscard]] QString serverText() const;
    // "account.version %@ (%@)" with the client's version and build.
    [[nodiscard]] QString versionText() const;

    // The spinner's appear action: asks the server for the user's name. A failure leaves it unset.
    Q_INVOKABLE void loadUsername();
    // The downloads section's appear action (also run after every download-updated notification
    // while the sheet exists). A failure empties the overview.
    Q_INVOKABLE void loadDownloadStatus();

    // "account.logout": sends the closing report of the playback, deletes every local progress
    // record, then signs out, which ends the process.
    Q_INVOKABLE void logout();
    // "account.delete.cache": deletes every local progress record, then goes back to the session
    // import, which imports the server's progress again.
    Q_INVOKABLE void deleteCache();
    // "account.delete.downloads".
    Q_INVOKABLE void deleteDownloads();
    // Swipe delete of a row of the overview: the audiobook's or the podcast's downloads. False when
    // the podcast's episodes could not be listed (nothing was removed).
    Q_INVOKABLE bool deleteDownload(const QString &id);

Q_SIGNALS:
    void usernameChanged();
    void downloadStatusChanged();

private:
    QCoro::Task<void> fetchUsername();
    void scheduleReload();

    AudiobookshelfClient &m_client;
    Services m_services;
    std::optional<QString> m_username;
    std::optional<DownloadStatus> m_downloadStatus;
    DownloadOverviewModel *m_downloads = nullptr;
    bool m_usernameLoading = false;
    bool m_reloadScheduled = false;
};

} // namespace App
