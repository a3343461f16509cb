/*
 * Searches a library whenever the query text changes and spreads the hits over four list models.
 * The setters store the new value and choose between search(), which loads again through the base
 * class, and invite(), which goes back to the state before any search. The base class works
 * through the overrides: fetch() supplies the request and apply() fills the lists.
 */
#include "App/Search/SearchController.h"

#include "Base/Model/ItemListModel.h"

namespace App {

SearchController::SearchController(QObject *parent)
    : SearchController(
          [](QString query, QString libraryId) {
              return AudiobookshelfClient::shared().search(std::move(query), std::move(libraryId));
          },
          parent)
{
}

SearchController::SearchController(Load load, QObject *parent)
    : ScreenLoad(parent), m_load(std::move(load)), m_audiobooks(new ItemListModel(this)),
      m_podcasts(new ItemListModel(this)), m_series(new ItemListModel(this)), m_authors(new ItemListModel(this))
{
    setCompletion(Completion::LatestStarted);
    // Nothing is searched until the query changes.
    setAutoLoad(false);
}

void SearchController::setLibraryId(const QString &libraryId)
{
    if (libraryId == m_libraryId)
        return;
    const bool first = m_libraryId.isEmpty();
    m_libraryId = libraryId;
    Q_EMIT libraryIdChanged();
    // Without a search so far there are no hits to replace, so the new id just waits for the next
    // fetch().
    if (first || !m_searched)
        return;
    clear();
    startOver();
}

void SearchController::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    // Kept as typed: trimming serves only the blank test below, so " dune " is searched with its
    // spaces.
    m_query = query;
    Q_EMIT queryChanged();
    // The server refuses an empty query (400): an emptied field is no search, but the invitation
    // again.
    if (query.trimmed().isEmpty())
        invite();
    else
        search();
}

void SearchController::invite()
{
    if (!m_searched)
        return;
    // The lists are emptied before the flag falls, so a listener on searchedChanged() finds no old
    // hits.
    clear();
    forget();
    m_searched = false;
    Q_EMIT searchedChanged();
}

void SearchController::search()
{
    if (!m_searched) {
        m_searched = true;
        Q_EMIT searchedChanged();
    }
    reload();
}

SearchController::Fetch SearchController::fetch()
{
    // The closure copies query and library, so a search under way keeps the values it started with
    // when the setters change the members.
    return [load = m_load, query = m_query, libraryId = m_libraryId] { return load(query, libraryId); };
}

bool SearchController::apply(AudiobookshelfClient::SearchResult &&hits)
{
    m_audiobooks->setItems(asItems(hits.audiobooks));
    m_podcasts->setItems(asItems(hits.podcasts));
    m_series->setItems(asItems(hits.series));
    m_authors->setItems(asItems(hits.authors));
    // One hit in one list counts as content; four empty lists return false.
    return !hits.audiobooks.isEmpty() || !hits.podcasts.isEmpty() || !hits.series.isEmpty() || !hits.authors.isEmpty();
}

bool SearchController::discardContent()
{
    clear();
    return true;
}

void SearchController::clear()
{
    for (ItemListModel *model : {m_audiobooks, m_podcasts, m_series, m_authors})
        model->setItems({});
}

} // namespace App
