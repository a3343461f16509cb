#include "App/Offline/OfflineMode.h"

#include "App/Components/NameOrder.h"
#include "App/Shell/LibrarySwitcher.h"
#include "Base/Model/ItemHandle.h"
#include "Downloads/DownloadManager.h"
#include "Playback/StartPlayback.h"

#include <algorithm>

namespace App {

QVariantMap itemEntry(const Item &item)
{
    QVariantMap entry{
        {QStringLiteral("id"), item.id()},
        {QStringLiteral("name"), item.name()},
        {QStringLiteral("author"), item.author().value_or(QString())},
        {QStringLiteral("image"), QVariant::fromValue(ImageValue(item.image()))},
    };
    if (item.kind() == Item::Kind::episode)
        entry.insert(QStringLiteral("podcastId"), static_cast<const Episode &>(item).podcastId());
    return entry;
}

namespace {
OfflineMode::Services withDefaults(OfflineMode::Services services)
{
    if (!services.getAudiobooks)
        services.getAudiobooks = [] { return OfflineManager::shared().getAudiobooks(); };
    if (!services.getPodcasts)
        services.getPodcasts = [] { return OfflineManager::shared().getPodcasts(); };
    if (!services.removeAudiobook)
        services.removeAudiobook = [](const QString &id) { DownloadManager::shared().removeAudiobook(id); };
    if (!services.removeEpisode)
        services.removeEpisode = [](const QString &id) { DownloadManager::shared().removeEpisode(id); };
    if (!services.startPlayback)
        services.startPlayback = [](const PlayableItemPtr &item) { ::startPlayback(item); };
    return services;
}

QList<int> ascendingUnique(QList<int> indices)
{
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return indices;
}
} // namespace

OfflineMode::OfflineMode(QObject *parent) : OfflineMode(Services{}, parent) {}

OfflineMode::OfflineMode(Services services, QObject *parent)
    : QObject(parent), m_services(withDefaults(std::move(services)))
{
}

QList<OfflineMode::PodcastEpisodes> OfflineMode::orderedPodcasts() const
{
    QList<PodcastEpisodes> ordered = m_podcasts;
    std::stable_sort(ordered.begin(), ordered.end(), [](const PodcastEpisodes &a, const PodcastEpisodes &b) {
        return plainNameLess(a.podcast->name(), b.podcast->name());
    });
    return ordered;
}

QVariantList OfflineMode::audiobookEntries() const
{
    QVariantList entries;
    for (const auto &audiobook : m_audiobooks)
        entries.append(itemEntry(*audiobook));
    return entries;
}

QVariantList OfflineMode::podcastSections() const
{
    QVariantList sections;
    for (const auto &[podcast, episodes] : orderedPodcasts()) {
        QVariantList rows;
        for (const auto &episode : episodes)
            rows.append(itemEntry(*episode));
        sections.append(QVariantMap{
            {QStringLiteral("id"), podcast->id()},
            {QStringLiteral("name"), podcast->name()},
            {QStringLiteral("episodes"), rows},
        });
    }
    return sections;
}

void OfflineMode::setAccountSheetPresented(bool presented)
{
    if (presented == m_accountSheetPresented)
        return;
    m_accountSheetPresented = presented;
    Q_EMIT accountSheetPresentedChanged();
}

void OfflineMode::load()
{
    QList<AudiobookPtr> audiobooks;
    QList<PodcastEpisodes> podcasts;
    try {
        audiobooks = m_services.getAudiobooks();
        podcasts = m_services.getPodcasts();
    } catch (...) {
        // A failing store query ends the load without a message; the screen keeps what it showed.
        return;
    }
    // A podcast has one section, however the query lists it.
    QList<PodcastEpisodes> merged;
    for (auto &entry : podcasts) {
        if (!entry.podcast)
            continue;
        auto same = std::find_if(merged.begin(), merged.end(),
                                 [&](const PodcastEpisodes &e) { return e.podcast->id() == entry.podcast->id(); });
        if (same == merged.end())
            merged.append(std::move(entry));
        else
            same->episodes.append(entry.episodes);
    }
    m_audiobooks = std::move(audiobooks);
    m_podcasts = std::move(merged);
    Q_EMIT contentChanged();
}

void OfflineMode::deleteAudiobooks(const QList<int> &indices)
{
    for (int index : ascendingUnique(indices)) {
        if (index >= 0 && index < m_audiobooks.size())
            m_services.removeAudiobook(m_audiobooks.at(index)->id());
    }
}

void OfflineMode::deleteEpisodes(const QString &podcastId, const QList<int> &indices)
{
    auto entry = std::find_if(m_podcasts.begin(), m_podcasts.end(),
                              [&](const PodcastEpisodes &e) { return e.podcast->id() == podcastId; });
    if (entry == m_podcasts.end())
        return;
    // The indices name rows of the list the section was built from.
    const QList<EpisodePtr> shown = entry->episodes;
    QList<EpisodePtr> remaining;
    const QList<int> deleted = ascendingUnique(indices);
    for (int i = 0; i < shown.size(); ++i) {
        if (!deleted.contains(i))
            remaining.append(shown.at(i));
    }
    entry->episodes = remaining;
    if (entry->episodes.isEmpty())
        m_podcasts.erase(entry);
    Q_EMIT contentChanged();
    for (int index : deleted) {
        if (index >= 0 && index < shown.size())
            m_services.removeEpisode(shown.at(index)->id());
    }
}

void OfflineMode::goOnline()
{
    LibrarySwitcher::disableOffline();
}

void OfflineMode::toggleAccountSheet()
{
    setAccountSheetPresented(!m_accountSheetPresented);
}

void OfflineMode::play(const QString &itemId)
{
    for (const auto &audiobook : m_audiobooks) {
        if (audiobook->id() == itemId) {
            m_services.startPlayback(audiobook);
            return;
        }
    }
    for (const auto &entry : m_podcasts) {
        for (const auto &episode : entry.episodes) {
            if (episode->id() == itemId) {
                m_services.startPlayback(episode);
                return;
            }
        }
    }
}

} // namespace App
