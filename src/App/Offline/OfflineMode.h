#pragma once

#include "Base/Model/Item.h"
#include "Offline/OfflineManager.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace App {

// Offline mode (OfflineView): the downloaded audiobooks and, podcast by podcast, the downloaded
// episodes, read from the offline store only. Shows new state only after a load (the view loads
// each time it comes on screen and on refresh); no notification refreshes it.
//
// Rows reach QML as maps: "id", "name", "author" (empty when none), "image" (the local cover),
// and for episodes "podcastId". Podcast sections are maps of "id", "name" and "episodes", ordered
// by podcast name (plainNameLess, stable).
class OfflineMode : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList audiobooks READ audiobookEntries NOTIFY contentChanged)
    Q_PROPERTY(QVariantList podcastSections READ podcastSections NOTIFY contentChanged)
    Q_PROPERTY(bool accountSheetPresented READ accountSheetPresented WRITE setAccountSheetPresented NOTIFY accountSheetPresentedChanged)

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
    };

    explicit OfflineMode(QObject *parent = nullptr);
    explicit OfflineMode(Services services, QObject *parent = nullptr);

    [[nodiscard]] const QList<AudiobookPtr> &audiobooks() const { return m_audiobooks; }
    [[nodiscard]] const QList<PodcastEpisodes> &podcasts() const { return m_podcasts; }
    // The podcasts with their episodes in the order of the sections.
    [[nodiscard]] QList<PodcastEpisodes> orderedPodcasts() const;
    [[nodiscard]] QVariantList audiobookEntries() const;
    [[nodiscard]] QVariantList podcastSections() const;
    [[nodiscard]] bool accountSheetPresented() const { return m_accountSheetPresented; }
    void setAccountSheetPresented(bool presented);

    // Reads both queries; when either throws nothing changes.
    Q_INVOKABLE void load();
    // Swipe-to-delete of audiobook rows: removes the downloads at those indices of the list.
    // The rows stay until the next load.
    Q_INVOKABLE void deleteAudiobooks(const QList<int> &indices);
    // Swipe-to-delete in the section of a podcast: the rows go at once, and the section with its
    // last episode.
    Q_INVOKABLE void deleteEpisodes(const QString &podcastId, const QList<int> &indices);
    // The "offline.disable" button: back to the session import.
    Q_INVOKABLE void goOnline();
    // The "account.manage" button.
    Q_INVOKABLE void toggleAccountSheet();
    // A row's play control: the audiobook or episode with that id, as last loaded.
    Q_INVOKABLE void play(const QString &itemId);

Q_SIGNALS:
    void contentChanged();
    void accountSheetPresentedChanged();

private:
    Services m_services;
    QList<AudiobookPtr> m_audiobooks;
    QList<PodcastEpisodes> m_podcasts;
    bool m_accountSheetPresented = false;
};

// A row's map for QML (see OfflineMode).
[[nodiscard]] QVariantMap itemEntry(const Item &item);

} // namespace App
