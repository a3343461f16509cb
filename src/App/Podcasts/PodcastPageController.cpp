/*
 * Runs two screen loads: the episodes of a podcast, and a podcast known only by its id. In both,
 * fetch() hands out a closure over the load function and the id, and apply() takes the answer. For
 * episodes, apply() keeps the whole answer in m_all, from which refilter() derives m_matching and
 * the visible model, so a filter change needs no new request.
 */
#include "App/Podcasts/PodcastPageController.h"

#include "Base/Client/AudiobookshelfClient.h"

namespace App {

// ---- The podcast page ----------------------------------------------------------------------------

PodcastPageController::PodcastPageController(QObject *parent)
    : PodcastPageController([](QString podcastId) { return AudiobookshelfClient::shared().getEpisodes(podcastId); },
                            Platform::UserDefaults::standard(), parent)
{
}

PodcastPageController::PodcastPageController(Load load, Platform::UserDefaults &defaults, QObject *parent)
    : ScreenLoad(parent), m_load(std::move(load)), m_filterSort(new EpisodeFilterSortMenu(defaults, this)),
      m_episodes(new ItemListModel(this))
{
    m_filterSort->setEnableSort(false);
    connect(m_filterSort, &EpisodeFilterSortMenu::changed, this, &PodcastPageController::refilter);
}

void PodcastPageController::setPodcast(const ItemHandle &podcast)
{
    if (podcast == m_podcast)
        return;
    m_podcast = podcast;
    // The menu moves to the new podcast before the signals go out, so their receivers find it
    // already switched.
    m_filterSort->setPodcastId(podcast.id());
    Q_EMIT podcastChanged();
    Q_EMIT episodeCountChanged();
}

int PodcastPageController::episodeCount() const
{
    return m_podcast.episodeCount();
}

PodcastPageController::Fetch PodcastPageController::fetch()
{
    // Settings stored by another page since the last load apply from now on.
    m_filterSort->reloadStored();
    // The id is captured by value, so a load under way keeps the podcast it was started for even
    // if m_podcast changes.
    return [load = m_load, podcastId = m_podcast.id()] { return load(podcastId); };
}

bool PodcastPageController::apply(QList<EpisodePtr> &&episodes)
{
    m_all = std::move(episodes);
    // The handle may not yield a podcast, and then no count is written. With 12 stored and 14
    // returned episodes the count becomes 14 and is announced; with 14 and 14 neither happens.
    if (const auto podcast = m_podcast.as<Podcast>(); podcast && podcast->episodeCount() != m_all.size()) {
        podcast->setEpisodeCount(int(m_all.size()));
        Q_EMIT episodeCountChanged();
    }
    refilter();
    // An empty podcast is shown as such under its header, with the filter menu.
    return true;
}

void PodcastPageController::refilter()
{
    m_matching = m_filterSort->filterSort(m_all);
    // mid() stops at the end of the list: 40 matches show 15 rows, 9 matches show 9, while
    // m_matching keeps them all for matchingCount().
    m_episodes->setItems(asItems(m_matching.mid(0, shownCount)));
    Q_EMIT listChanged();
}

// ---- The podcast loader --------------------------------------------------------------------------

PodcastLoadController::PodcastLoadController(QObject *parent)
    : PodcastLoadController(
          [](QString podcastId) -> QCoro::Task<PodcastPtr> {
              auto answer = co_await AudiobookshelfClient::shared().getPodcast(podcastId);
              co_return std::move(answer.first);
          },
          parent)
{
}

PodcastLoadController::PodcastLoadController(Load load, QObject *parent) : ScreenLoad(parent), m_load(std::move(load))
{
}

void PodcastLoadController::setPodcastId(const QString &podcastId)
{
    if (podcastId == m_podcastId)
        return;
    m_podcastId = podcastId;
    Q_EMIT podcastIdChanged();
}

PodcastLoadController::Fetch PodcastLoadController::fetch()
{
    return [load = m_load, podcastId = m_podcastId] { return load(podcastId); };
}

bool PodcastLoadController::apply(PodcastPtr &&podcast)
{
    m_podcast = ItemHandle(std::move(podcast));
    Q_EMIT podcastChanged();
    return m_podcast.isValid();
}

} // namespace App
