#pragma once

#include "Base/Model/Item.h"
#include "Base/Model/ItemListModel.h"
#include "Offline/OfflineManager.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

enum class AudiobookshelfClientError;

namespace App {

// Offline mode (OfflineView): the downloaded audiobooks and, podcast by podcast, the downloaded
// episodes, read from the offline store only. Which rows it lists changes only with a load (the
// view loads each time it comes on screen and on refresh); each row's live state (progress,
// download status, the player) follows as in every item list.
//
// `rows` is one item list in sections: the audiobooks under the key "audiobooks", then each
// podcast's episodes under "podcast:" and its id, the podcasts ordered by name (plainNameLess,
// stable). sectionTitle() gives a section's header.
class OfflineMode : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ItemListModel *rows READ rows CONSTANT)
    Q_PROPERTY(bool accountSheetPresented READ accountSheetPresented WRITE setAccountSheetPresented NOTIFY accountSheetPresentedChanged)
    // Why the server could not be reached, as last learnt when the screen loaded (the server's
    // certificate is not trusted, ...); empty when the last request got an answer.
    Q_PROPERTY(QString connectionProblem READ connectionProblem NOTIFY connectionProblemChanged)

public:
    using PodcastEpisodes = OfflineManager::PodcastEpisodes;

    // What the screen uses of the layers below; empty members take the offline store, the
    // removals of the downloads and the shared start of playback.
    struct Services {
        std::function<QList<AudiobookPtr>()> getAudiobooks;
        std::function<QList<PodcastEpisodes>()> getPodcasts;
        std::function<void(const QString &)> removeAudiobook;
        std::function<void(const QString &)> removeEpisode;
        std::function<void(const PlayableItemPtr &)> startPlayback;
        // Why the last request could not reach the server (AudiobookshelfClient::connectionFailure).
        std::function<std::optional<AudiobookshelfClientError>()> connectionFailure;
    };

    explicit OfflineMode(QObject *parent = nullptr);
    explicit OfflineMode(Services services, QObject *parent = nullptr);

    [[nodiscard]] const QList<AudiobookPtr> &audiobooks() const { return m_audiobooks; }
    [[nodiscard]] const QList<PodcastEpisodes> &podcasts() const { return m_podcasts; }
    // The podcasts with their episodes in the order of the sections.
    [[nodiscard]] QList<PodcastEpisodes> orderedPodcasts() const;
    [[nodiscard]] ItemListModel *rows() const { return m_rows; }
    // "downloads.audiobooks" for the audiobooks, a podcast's name as it stands for its episodes.
    Q_INVOKABLE QString sectionTitle(const QString &key) const;
    // The section keys.
    [[nodiscard]] static QString audiobooksSection();
    [[nodiscard]] static QString podcastSection(const QString &podcastId);
    [[nodiscard]] const QString &connectionProblem() const { return m_connectionProblem; }
    [[nodiscard]] bool accountSheetPresented() const { return m_accountSheetPresented; }
    void setAccountSheetPresented(bool presented);

    // Reads both queries (when either throws nothing changes) and the connection problem.
    Q_INVOKABLE void load();
    // Swipe-to-delete of the row of that item: an audiobook's download goes and its row stays until
    // the next load; an episode's row goes at once (its podcast's section with its last episode).
    Q_INVOKABLE void deleteDownload(const QString &itemId);
    // The "offline.disable" button: back to the session import.
    Q_INVOKABLE void goOnline();
    // The "account.manage" button.
    Q_INVOKABLE void toggleAccountSheet();
    // A row's play control: the audiobook or episode with that id, as last loaded.
    Q_INVOKABLE void play(const QString &itemId);

Q_SIGNALS:
    void contentChanged();
    void connectionProblemChanged();
    void accountSheetPresentedChanged();

private:
    void publishRows();

    Services m_services;
    ItemListModel *m_rows = nullptr;
    QList<AudiobookPtr> m_audiobooks;
    QList<PodcastEpisodes> m_podcasts;
    QString m_connectionProblem;
    bool m_accountSheetPresented = false;
};

} // namespace App
