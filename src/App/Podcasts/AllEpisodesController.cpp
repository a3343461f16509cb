/*
 * Keeps the full episode list as handed over and derives the shown list from it. The menu's filter
 * and order run first, then the search, and the result replaces the contents of the visible model.
 * A new list, a new query, a menu change and a progress change that crosses the filter all end in
 * update(). Folded search texts are cached by episode id for as long as the current list stays.
 */
#include "App/Podcasts/AllEpisodesController.h"

#include "Offline/ProgressIndex.h"

#include <algorithm>

namespace App {

AllEpisodesController::AllEpisodesController(QObject *parent)
    : AllEpisodesController(Platform::UserDefaults::standard(), parent)
{
}

AllEpisodesController::AllEpisodesController(Platform::UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_filterSort(new EpisodeFilterSortMenu(defaults, this)), m_visible(new ItemListModel(this))
{
    connect(m_filterSort, &EpisodeFilterSortMenu::changed, this, &AllEpisodesController::update);
    // The source is looked up only here; with none current at construction, progress changes never
    // refilter the list.
    if (ItemStateSource *source = ItemStateSource::current())
        connect(source, &ItemStateSource::changed, this, &AllEpisodesController::liveStateChanged);
}

void AllEpisodesController::setPodcastId(const QString &podcastId)
{
    if (podcastId == m_filterSort->podcastId())
        return;
    // No update() here: the list is refiltered only through the menu's changed signal.
    m_filterSort->setPodcastId(podcastId);
    Q_EMIT podcastIdChanged();
}

void AllEpisodesController::setEpisodes(const EpisodeList &episodes)
{
    if (episodes.episodes() == m_episodes)
        return;
    m_episodes = episodes.episodes();
    // Must come before update(): the new list may carry a known id with other texts, and the cache
    // would answer with the old ones.
    m_searchTexts.clear();
    update();
    Q_EMIT episodesChanged();
}

void AllEpisodesController::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    update();
    Q_EMIT queryChanged();
}

QString AllEpisodesController::fold(const QString &text)
{
    // Composing makes both spellings of a letter equal: "E" plus a combining acute becomes "é", as
    // does a single "É".
    return text.toLower().normalized(QString::NormalizationForm_C);
}

AllEpisodesController::SearchTexts AllEpisodesController::SearchTexts::of(const Episode &episode)
{
    return {episode.sortName().normalized(QString::NormalizationForm_C), fold(episode.name()),
            fold(episode.descriptionText().value_or(QString()))};
}

bool AllEpisodesController::SearchTexts::contain(const QString &query) const
{
    return sortName.contains(query) || name.contains(query) || description.contains(query);
}

bool AllEpisodesController::matchesQuery(const Episode &episode, const QString &query)
{
    return SearchTexts::of(episode).contain(fold(query));
}

// The reference points into the hash, so use it before the next call, which may insert and move
// entries.
const AllEpisodesController::SearchTexts &AllEpisodesController::searchTexts(const Episode &episode)
{
    auto found = m_searchTexts.find(episode.id());
    if (found == m_searchTexts.end())
        found = m_searchTexts.insert(episode.id(), SearchTexts::of(episode));
    return *found;
}

void AllEpisodesController::liveStateChanged(const QStringList &ids)
{
    // The list is filtered again only when one of the episodes named now stands on the other side
    // of the filter: the reporter moves the progress of the episode playing every few seconds.
    const EpisodeFilterSortMenu::Filter filter = m_filterSort->filter();
    // Under `all` progress moves nothing, and no sort order depends on it either.
    if (filter == EpisodeFilterSortMenu::Filter::all || m_episodes.isEmpty())
        return;
    auto &progress = ProgressIndex::shared();
    const auto crossed = [&](const QString &id) {
        const bool shown = m_visible->indexOfId(id) >= 0;
        // With `unfinished`, a shown episode going from 0.4 to 0.5 still matches and stops here;
        // at 1 it no longer matches and has crossed.
        if (shown == EpisodeFilterSortMenu::matches(progress.forEpisodeId(id).get(), filter))
            return false;
        // Passing the filter and not shown: one of the page's episodes that the search keeps, or
        // none of them.
        return shown || std::any_of(m_episodes.cbegin(), m_episodes.cend(), [&](const EpisodePtr &episode) {
            return episode->id() == id && (m_query.isEmpty() || searchTexts(*episode).contain(fold(m_query)));
        });
    };
    if (std::any_of(ids.cbegin(), ids.cend(), crossed))
        update();
}

void AllEpisodesController::update()
{
    // Works on a separate list, so m_episodes keeps its order and its filtered-out episodes for
    // the next choice.
    QList<EpisodePtr> shown = m_filterSort->filterSort(m_episodes);
    if (!m_query.isEmpty()) {
        const QString query = fold(m_query);
        shown.removeIf([&](const EpisodePtr &episode) { return !searchTexts(*episode).contain(query); });
    }
    m_visible->setItems(asItems(shown));
}

} // namespace App
