/*
 * Loads the downloaded audiobooks and podcast episodes through replaceable service functions and
 * publishes them as one sectioned list. load() fills m_audiobooks and m_podcasts, and
 * publishRows() derives the rows from them, so a change to either list shows only after another
 * publishRows(). deleteDownload() and play() look up ids in those same lists and do nothing for an
 * id that isn't there.
 */
#include "App/Offline/OfflineMode.h"

#include "App/Components/FailureTexts.h"
#include "App/Components/NameOrder.h"
#include "App/Shell/LibrarySwitcher.h"
#include "Base/Client/AudiobookshelfClient.h"
#include "Base/Model/ItemHandle.h"
#include "Downloads/DownloadManager.h"
#include "Playback/StartPlayback.h"

#include <algorithm>

namespace App {

namespace {
// Fills each empty member, so the class can call every service without a check; calling an empty
// std::function would throw. The shared objects are looked up when a default runs, not when it is
// installed.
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
    if (!services.connectionFailure)
        services.connectionFailure = [] { return AudiobookshelfClient::shared().connectionFailure(); };
    return services;
}

} // namespace

OfflineMode::OfflineMode(QObject *parent) : OfflineMode(Services{}, parent) {}

OfflineMode::OfflineMode(Services services, QObject *parent)
    : QObject(parent), m_services(withDefaults(std::move(services))), m_rows(new ItemListModel(this))
{
}

// Sorts a copy, so m_podcasts keeps the order in which the query listed the podcasts.
QList<OfflineMode::PodcastEpisodes> OfflineMode::orderedPodcasts() const
{
    QList<PodcastEpisodes> ordered = m_podcasts;
    std::stable_sort(ordered.begin(), ordered.end(), [](const PodcastEpisodes &a, const PodcastEpisodes &b) {
        return plainNameLess(a.podcast->name(), b.podcast->name());
    });
    return ordered;
}

QString OfflineMode::audiobooksSection() { return QStringLiteral("audiobooks"); }

// The prefix keeps a podcast's key distinct from the audiobooks' key, whatever its id.
QString OfflineMode::podcastSection(const QString &podcastId) { return QStringLiteral("podcast:") + podcastId; }

QString OfflineMode::sectionTitle(const QString &key) const
{
    if (key == audiobooksSection())
        return qtTrId("downloads.audiobooks");
    for (const auto &entry : m_podcasts) {
        if (podcastSection(entry.podcast->id()) == key)
            return entry.podcast->name();
    }
    return {};
}

void OfflineMode::publishRows()
{
    // The two lists run in parallel, one section key per item: two audiobooks and a podcast with
    // three episodes give five entries in each. A podcast without episodes adds no row and so no
    // section.
    QList<ItemPtr> items;
    QStringList sections;
    for (const auto &audiobook : std::as_const(m_audiobooks)) {
        items.append(audiobook);
        sections.append(audiobooksSection());
    }
    for (const auto &[podcast, episodes] : orderedPodcasts()) {
        for (const auto &episode : episodes) {
            items.append(episode);
            sections.append(podcastSection(podcast->id()));
        }
    }
    m_rows->setItems(std::move(items), std::move(sections));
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
    // Done before the store is read, so the reason is up to date even when a query below throws.
    const std::optional<AudiobookshelfClientError> failure = m_services.connectionFailure();
    const QString problem = failure ? FailureTexts::causeOf(std::make_exception_ptr(*failure)) : QString();
    if (problem != m_connectionProblem) {
        m_connectionProblem = problem;
        Q_EMIT connectionProblemChanged();
    }
    // Both queries fill locals first; a throw from the second must not leave new audiobooks beside
    // old podcasts.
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
        // The id and name are read through this pointer here and in the later lookups, so an entry
        // without a podcast is dropped.
        if (!entry.podcast)
            continue;
        // Entries A with episodes 1 and 2, B with 3, then A with 4 become A with 1, 2, 4 and B
        // with 3. Each podcast keeps the place of its first entry.
        auto same = std::find_if(merged.begin(), merged.end(),
                                 [&](const PodcastEpisodes &e) { return e.podcast->id() == entry.podcast->id(); });
        if (same == merged.end())
            merged.append(std::move(entry));
        else
            same->episodes.append(entry.episodes);
    }
    m_audiobooks = std::move(audiobooks);
    m_podcasts = std::move(merged);
    publishRows();
    Q_EMIT contentChanged();
}

void OfflineMode::deleteDownload(const QString &itemId)
{
    // Only the removal is requested here; m_audiobooks stays as loaded.
    for (const auto &audiobook : std::as_const(m_audiobooks)) {
        if (audiobook->id() == itemId) {
            m_services.removeAudiobook(itemId);
            return;
        }
    }
    for (auto entry = m_podcasts.begin(); entry != m_podcasts.end(); ++entry) {
        const qsizetype removed = entry->episodes.removeIf([&](const EpisodePtr &e) { return e->id() == itemId; });
        if (removed == 0)
            continue;
        // erase() invalidates the iterator, which is fine only because the function returns before
        // the loop would advance it.
        if (entry->episodes.isEmpty())
            m_podcasts.erase(entry);
        publishRows();
        Q_EMIT contentChanged();
        // Called last, so anything the removal sets off finds the lists and rows already without
        // the episode.
        m_services.removeEpisode(itemId);
        return;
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
    // Audiobooks are searched first, then episodes in the loaded order, and the first match
    // starts.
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
