/*
 * Keeps the texts and the episode settings for the podcast a context menu is open for. show() sets
 * the podcast and what is known of it, appeared() starts a fetch when neither text is there, and
 * opened() refreshes the settings. A generation number ties each fetch to the podcast it was
 * started for.
 */
#include "App/Podcasts/PodcastContextMenuModel.h"

#include "Base/Client/AudiobookshelfClient.h"
#include "Platform/UserDefaults.h"

#include <QPointer>

namespace App {

namespace {

// A text handed in from QML: none for undefined and null.
std::optional<QString> givenText(const QVariant &value)
{
    // An empty text still counts as given.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

} // namespace

PodcastContextMenuModel::PodcastContextMenuModel(QObject *parent)
    : PodcastContextMenuModel(
          [](QString podcastId) -> QCoro::Task<PodcastPtr> {
              co_return (co_await AudiobookshelfClient::shared().getPodcast(std::move(podcastId))).first;
          },
          Platform::UserDefaults::standard(), parent)
{
}

PodcastContextMenuModel::PodcastContextMenuModel(Load load, Platform::UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_load(std::move(load)), m_filterSort(new EpisodeFilterSortMenu(defaults, this))
{
    m_filterSort->setEnableSort(true);
}

void PodcastContextMenuModel::show(const QString &podcastId, const QVariant &author, const QVariant &description)
{
    const std::optional<QString> givenAuthor = givenText(author);
    const std::optional<QString> givenDescription = givenText(description);
    if (podcastId == m_podcastId && !givenAuthor && !givenDescription)
        return; // what was fetched for this podcast stays
    const bool otherPodcast = podcastId != m_podcastId;
    if (otherPodcast) {
        // Marks fetches under way as outdated. Comparing ids would not do the same: after showing
        // A, B and A again the generation is 3, so the answer to the first A, started at 1, is
        // dropped.
        ++m_generation;
        m_podcastId = podcastId;
        m_filterSort->setPodcastId(podcastId);
    }
    // Both are replaced together, so a text not given in this call is cleared.
    m_author = givenAuthor;
    m_description = givenDescription;
    if (otherPodcast)
        Q_EMIT podcastChanged();
    Q_EMIT textsChanged();
}

void PodcastContextMenuModel::appeared()
{
    // One known text is enough to skip the fetch.
    if (m_podcastId.isEmpty() || m_author || m_description)
        return;
    // The task may be dropped here: a QCoro task starts at once and runs on without its handle.
    fetch(m_podcastId, m_generation);
}

void PodcastContextMenuModel::opened()
{
    m_filterSort->reloadStored();
}

QCoro::Task<void> PodcastContextMenuModel::fetch(QString podcastId, quint64 generation)
{
    // The object can be destroyed during the wait, so no member may be touched afterwards until
    // this pointer has been checked.
    const QPointer<PodcastContextMenuModel> self(this);
    // A count, not a flag, because fetches for several podcasts can overlap.
    ++m_fetching;
    Q_EMIT fetchingChanged();
    PodcastPtr podcast;
    try {
        podcast = co_await m_load(podcastId);
    } catch (...) {
        // The preview goes on without them; the next appearance asks again.
    }
    if (!self)
        co_return; // the menu is gone
    --m_fetching;
    // Only for the podcast that is still shown.
    if (podcast && generation == m_generation && !m_author && !m_description) {
        m_author = podcast->author();
        m_description = podcast->description();
        Q_EMIT textsChanged();
    }
    Q_EMIT fetchingChanged();
}

} // namespace App
